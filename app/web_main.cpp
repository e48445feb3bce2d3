// The game in the browser. The game's behaviour classes register themselves
// from their own units; this only starts the app, as the desktop's main does.
#include "engine/app.h"

int main(int argc, char** argv) { return engine::runApp(engine::AppInfo{}, argc, argv); }
