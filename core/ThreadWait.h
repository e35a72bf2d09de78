// Waiting on the main thread for a worker that may be sending to it.
#pragma once

#include <boost/thread/thread.hpp>

// Joins the thread while serving the messages other threads send to this
// one, so that a worker blocked in a SendMessage to this thread (a label
// update, a warning box that disables the host's window) can finish.
// Posted messages, input and painting wait until the caller's loop runs.
void JoinServingSentMessages(boost::thread& thread);
