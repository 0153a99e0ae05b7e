"""first_picture.py START_MS X Y W H: waits (at most 10 s) until the screen's region X Y W H
holds a pixel that is not black and prints the milliseconds from START_MS (the Unix time in
milliseconds at which Start was pressed) to the screenshot that showed it, or "none". The
screen is read straight from the X server ($DISPLAY) with XGetImage, back to back."""
import ctypes
import ctypes.util
import sys
import time


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def main():
    start_ms = int(sys.argv[1])
    x, y, w, h = (int(a) for a in sys.argv[2:6])
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XDestroyImage = None  # a macro in Xlib; the image is freed through its own function
    x11.XFree.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        print("none")
        return
    root = x11.XDefaultRootWindow(display)
    all_planes, z_pixmap = 0xFFFFFFFF, 2
    deadline = time.time() + 10
    while time.time() < deadline:
        image = x11.XGetImage(display, root, x, y, w, h, all_planes, z_pixmap)
        seen_ms = int(time.time() * 1000)
        if not image:
            continue
        picture = image.contents
        size = picture.bytes_per_line * picture.height
        data = ctypes.string_at(picture.data, size)
        # 32 bits a pixel: the three colour bytes, not the fourth.
        lit = any(data[c::4].count(0) != len(data[c::4]) for c in (0, 1, 2))
        x11.XFree(picture.data)
        x11.XFree(image)
        if lit:
            print(seen_ms - start_ms)
            return
    print("none")


main()
