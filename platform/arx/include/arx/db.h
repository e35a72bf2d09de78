// The drawing database.
#pragma once

#include <arx/db_host.h>
