// What the tests of the Linux display window read from the X server and ask of it, beyond what
// xdotool does:
//   pelto-xprobe geometry WINDOW   client area and outer frame: "x y width height fx fy fw fh"
//   pelto-xprobe close WINDOW      a window manager's close request (WM_DELETE_WINDOW)
//   pelto-xprobe cursor            the pointer's current image: "blank" or "visible WxH"
//   pelto-xprobe map-time TITLE PROGRAM [ARG...]
//                                  starts the program and prints the milliseconds until a
//                                  top-level window titled TITLE is mapped (no window manager)
//   pelto-xprobe saver-watch SECONDS UNTIL
//                                  sets the screen saver to come on after SECONDS without input
//                                  and watches it, on one connection (a new connection counts
//                                  as activity): "on" as soon as it is, "off" after UNTIL seconds
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/scrnsaver.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "pelto-xprobe: %s\n", what);
  return 2;
}

Window parse_window(const char* text) {
  return static_cast<Window>(std::strtoul(text, nullptr, 0));
}

// The ancestor just below the root: the window manager's frame, or the window itself.
Window top_level_of(Display* display, Window window) {
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return window;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) return window;
    window = parent;
  }
}

int geometry(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return fail("no such window");
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child);
  const Window frame = top_level_of(display, window);
  XWindowAttributes frame_attributes;
  XGetWindowAttributes(display, frame, &frame_attributes);
  std::printf("%d %d %d %d %d %d %d %d\n", x, y, attributes.width, attributes.height,
              frame_attributes.x, frame_attributes.y,
              frame_attributes.width + 2 * frame_attributes.border_width,
              frame_attributes.height + 2 * frame_attributes.border_width);
  return 0;
}

int close_request(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  if (!XSendEvent(display, window, False, NoEventMask, &event)) return fail("send failed");
  XSync(display, False);
  return 0;
}

int cursor(Display* display) {
  int event_base = 0, error_base = 0;
  if (!XFixesQueryExtension(display, &event_base, &error_base)) return fail("no XFixes");
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (image == nullptr) return fail("no cursor image");
  bool blank = true;
  for (unsigned long i = 0; i < static_cast<unsigned long>(image->width) * image->height; ++i) {
    if ((image->pixels[i] >> 24) != 0) blank = false;
  }
  if (blank) {
    std::printf("blank\n");
  } else {
    std::printf("visible %ux%u\n", image->width, image->height);
  }
  XFree(image);
  return 0;
}

bool titled(Display* display, Window window, const char* title) {
  char* name = nullptr;
  if (!XFetchName(display, window, &name) || name == nullptr) return false;
  const bool same = std::strcmp(name, title) == 0;
  XFree(name);
  return same;
}

int map_time(Display* display, const char* title, char** command) {
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return fail("fork failed");
  if (child == 0) {
    // The figure is this tool's only output.
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, 1);
    execvp(command[0], command);
    _exit(127);
  }
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != MapNotify || !titled(display, event.xmap.window, title)) continue;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(elapsed).count());
    std::fflush(stdout);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return 0;
  }
}

int saver_watch(Display* display, int seconds, int until) {
  XSetScreenSaver(display, seconds, 0, PreferBlanking, AllowExposures);
  XSync(display, False);
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (info == nullptr) return fail("out of memory");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(until);
  bool on = false;
  while (!on && std::chrono::steady_clock::now() < end) {
    if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) {
      return fail("no screen saver extension");
    }
    on = info->state == ScreenSaverOn;
    if (!on) usleep(200000);
  }
  XFree(info);
  std::printf(on ? "on\n" : "off\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return fail("usage: geometry|close|cursor|map-time ...");
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return fail("cannot open the display");
  const std::string command = argv[1];
  if (command == "geometry" && argc == 3) return geometry(display, parse_window(argv[2]));
  if (command == "close" && argc == 3) return close_request(display, parse_window(argv[2]));
  if (command == "cursor" && argc == 2) return cursor(display);
  if (command == "map-time" && argc >= 4) return map_time(display, argv[2], argv + 3);
  if (command == "saver-watch" && argc == 4) {
    return saver_watch(display, std::atoi(argv[2]), std::atoi(argv[3]));
  }
  return fail("unknown command");
}
