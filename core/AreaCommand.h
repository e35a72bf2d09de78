// The area command: one run from the banner to the clean-up.
#pragma once

void RunAreaCommand();
