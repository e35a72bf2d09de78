// The drawing database.
#pragma once

#include <arx/cm_color.h>
#include <arx/db_curves.h>
#include <arx/db_database.h>
#include <arx/db_dict.h>
#include <arx/db_doclock.h>
#include <arx/db_entities.h>
#include <arx/db_entity.h>
#include <arx/db_host.h>
#include <arx/db_object.h>
#include <arx/db_symtab.h>
