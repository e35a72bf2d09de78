// The host's programming interface as one include.
#pragma once

#include <arx/ads.h>
#include <arx/ap.h>
#include <arx/db.h>
#include <arx/ed.h>
#include <arx/ge.h>
#include <arx/gi.h>
#include <arx/rx.h>
