// The verb that saves pictures of windows: :shot WINDOW FILE.png.
#pragma once

void RegisterPictureVerbs();
