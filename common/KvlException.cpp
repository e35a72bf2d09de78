/*
 * Defines the program-wide cancel flag, which starts out clear.
 */
#include "common/KvlException.h"

std::atomic<bool> g_CancelRequested{false};
