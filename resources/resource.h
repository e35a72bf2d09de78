// Resource ids shared by the resource script and the code.
#pragma once

#define VS_VERSION_INFO 1

#define IDI_MORVANTIDE 128
