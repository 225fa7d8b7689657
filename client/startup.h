#pragma once

namespace ui {
class Application;
}

// What the client sets on its application object before any window: the
// title of its message boxes and the platform's Russian texts.
void prepareApplication(ui::Application &app);
