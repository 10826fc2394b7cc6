// Drops a file on a window the way a desktop's file manager does: the XDND
// protocol (version 5) with the file as a text/uri-list.
//   xdnd_drop WINDOW-ID PATH
// Exits 0 once the window has said it finished the drop, 1 otherwise.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Plays the source side of a drag without any pointer input: it owns the selection, announces one
// type, reports one position, then lets an event loop drive the rest. A status that accepts
// triggers the drop, the target's selection request is answered with the URI list, and the
// finished message ends the run. All helpers share the one connection and the window pair below,
// so main sets these before it sends anything.
Display* display = nullptr;
Window source = 0, target = 0;

Atom AtomOf(const char* name) { return XInternAtom(display, name, False); }

void SendToTarget(Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = target;
  event.xclient.message_type = type;
  // Format 32 makes Xlib read the data as longs, even where a long has 64 bits.
  event.xclient.format = 32;
  event.xclient.data.l[0] = l0;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
}

// "file://" and the path with everything but unreserved characters and "/"
// percent-encoded, as file managers write it.
std::string FileUri(const char* path) {
  std::string uri = "file://";
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(path); *c; c++) {
    if (std::isalnum(*c) || std::strchr("/-_.~", *c)) {
      uri += static_cast<char>(*c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", *c);
      uri += escaped;
    }
  }
  return uri + "\r\n";
}

// The next event within the time left; false when none came.
bool NextEvent(XEvent* event, int* millisecondsLeft) {
  // XPending comes first, since events Xlib has already read into its queue would not wake poll on
  // the socket. Each wait costs 50 from the caller's budget, while queued events cost nothing.
  while (!XPending(display)) {
    if (*millisecondsLeft <= 0) return false;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 50);
    *millisecondsLeft -= 50;
  }
  XNextEvent(display, event);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: xdnd_drop WINDOW-ID PATH\n");
    return 2;
  }
  display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "xdnd_drop: no X display\n");
    return 1;
  }
  // Base 0 takes the id in decimal or as 0x hex.
  target = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom selection = AtomOf("XdndSelection"), uriList = AtomOf("text/uri-list");
  const Atom enter = AtomOf("XdndEnter"), position = AtomOf("XdndPosition"), status = AtomOf("XdndStatus");
  const Atom drop = AtomOf("XdndDrop"), finished = AtomOf("XdndFinished"), copy = AtomOf("XdndActionCopy");
  const std::string data = FileUri(argv[2]);

  // Ownership comes before the first message, so the target can already ask for the data when the
  // drop reaches it.
  XSetSelectionOwner(display, selection, source, CurrentTime);
  // The middle of the window, in root coordinates.
  XWindowAttributes attributes;
  XGetWindowAttributes(display, target, &attributes);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display, target, DefaultRootWindow(display), attributes.width / 2, attributes.height / 2, &x,
                        &y, &child);

  // The top byte carries the version; bit 0 stays clear because the type list fits in this
  // message.
  SendToTarget(enter, static_cast<long>(source), 5L << 24, static_cast<long>(uriList), None, None);
  // Root x sits in the high 16 bits and y in the low: 300, 200 gives 0x012C00C8.
  SendToTarget(position, static_cast<long>(source), 0, (static_cast<long>(x) << 16) | y, CurrentTime,
               static_cast<long>(copy));
  // One budget for the entire exchange: 200 waits of up to 50 ms.
  int left = 10000;
  bool dropped = false;
  XEvent event;
  while (NextEvent(&event, &left)) {
    // Bit 0 of the second long is the target's acceptance. Once dropped is set, later status
    // messages are ignored, so the drop is sent only once.
    if (event.type == ClientMessage && event.xclient.message_type == status && !dropped) {
      if (!(event.xclient.data.l[1] & 1)) {
        std::fprintf(stderr, "xdnd_drop: the window does not take the drop\n");
        return 1;
      }
      SendToTarget(drop, static_cast<long>(source), 0, CurrentTime, 0, 0);
      dropped = true;
    } else if (event.type == SelectionRequest) {
      // The window asks for the data: the URI list on its property.
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.display = display;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.time = request.time;
      // None tells the requestor the conversion was refused; it stays so for any target but the
      // URI list.
      reply.xselection.property = None;
      if (request.target == uriList) {
        // The property is written before the notify goes out, because the requestor reads it on
        // that event.
        XChangeProperty(display, request.requestor, request.property, uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        reply.xselection.property = request.property;
      }
      XSendEvent(display, request.requestor, False, NoEventMask, &reply);
      XFlush(display);
    } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
      XCloseDisplay(display);
      return 0;
    }
  }
  std::fprintf(stderr, "xdnd_drop: the window never finished the drop\n");
  return 1;
}
