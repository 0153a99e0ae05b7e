"""first_picture.py X Y W H COMMAND...: runs COMMAND (the press of Start), waits (at most 10 s)
until the screen's region X Y W H holds a pixel that is not black and prints the milliseconds
from the start of COMMAND to the screenshot that showed it, or "none". The screen is read
straight from the X server ($DISPLAY) with XGetImage, back to back. The display is opened and
read once before COMMAND starts, so that this program's own start-up is not counted."""
import ctypes
import ctypes.util
import subprocess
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
    x, y, w, h = (int(a) for a in sys.argv[1:5])
    command = sys.argv[5:]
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
    def lit():
        image = x11.XGetImage(display, root, x, y, w, h, all_planes, z_pixmap)
        if not image:
            return False
        picture = image.contents
        size = picture.bytes_per_line * picture.height
        data = ctypes.string_at(picture.data, size)
        x11.XFree(picture.data)
        x11.XFree(image)
        # 32 bits a pixel: any colour byte, not the fourth, that is not 0.
        return len(data.translate(None, b"\0")) > len(data[3::4].translate(None, b"\0"))

    lit()
    start_ms = int(time.time() * 1000)
    press = subprocess.Popen(command)
    deadline = time.time() + 10
    while time.time() < deadline:
        shown = lit()
        seen_ms = int(time.time() * 1000)
        if shown:
            print(seen_ms - start_ms)
            break
    else:
        print("none")
    press.wait()


main()
