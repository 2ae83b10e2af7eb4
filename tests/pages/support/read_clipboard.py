# Prints the text of an X selection (CLIPBOARD, or the one named) of the
# display in $DISPLAY, through Xlib, for the tests of the real window.
import ctypes, ctypes.util, sys, time
x = ctypes.cdll.LoadLibrary(ctypes.util.find_library('X11'))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int]*2 + [ctypes.c_uint]*3 + [ctypes.c_ulong]*2
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XConvertSelection.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
x.XPending.argtypes = [ctypes.c_void_p]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
d = x.XOpenDisplay(None)
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0)
sel = x.XInternAtom(d, sys.argv[1].encode() if len(sys.argv) > 1 else b'CLIPBOARD', 0)
utf8 = x.XInternAtom(d, b'UTF8_STRING', 0)
prop = x.XInternAtom(d, b'QUORBEL_CLIP', 0)
x.XConvertSelection(d, sel, utf8, prop, w, 0)
event = ctypes.create_string_buffer(192)
deadline = time.time() + 5
while time.time() < deadline:
    if x.XPending(d):
        x.XNextEvent(d, event)
        if ctypes.c_int.from_buffer(event).value == 31:  # SelectionNotify
            break
    else:
        time.sleep(0.05)
kind = ctypes.c_ulong(); fmt = ctypes.c_int(); count = ctypes.c_ulong(); left = ctypes.c_ulong(); data = ctypes.c_void_p()
x.XGetWindowProperty(d, w, prop, 0, 10000000, 0, 0, ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(left), ctypes.byref(data))
sys.stdout.write(ctypes.string_at(data, count.value).decode('utf-8', 'replace') if data.value else '')
