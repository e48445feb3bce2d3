// The stb implementations for the browser build. On the desktop Debian's libstb
// carries them, and no unit of ours compiles them in; the web build has no
// such library, so they are compiled here, once.
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>
