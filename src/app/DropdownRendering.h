#pragma once

// How the application's Qt Quick windows draw. The dropdown and the
// permission window are small and mostly still, so they draw in software: the
// OpenGL driver alone would cost the idle process about 100 MB.
namespace DropdownRendering {

// Chooses the software scene graph, once, and only while no Qt Quick window
// exists and neither QT_QUICK_BACKEND nor QSG_RHI_BACKEND names another.
// GUI thread.
void preferSoftware();

} // namespace DropdownRendering
