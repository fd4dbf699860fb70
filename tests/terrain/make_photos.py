#!/usr/bin/python3
"""Writes the photo toolkit's test pictures into a folder: our own synthetic
1000 x 700 picture (gradients, shapes, text in DejaVu) as PNG, JPEG, tiled
and untiled JPEG 2000 and TPG, and a greyscale JPEG.

  make_photos.py FOLDER TPGWRITE OPJ_COMPRESS
"""
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFont

out, tpgwrite, opj = sys.argv[1:4]
w, h = 1000, 700
rows = bytearray()
for y in range(h):
    g = y * 255 // h
    for x in range(w):
        rows += bytes((x * 255 // w, g, (x + y) * 255 // (w + h)))
im = Image.frombytes("RGB", (w, h), bytes(rows))
d = ImageDraw.Draw(im)
d.ellipse((100, 100, 400, 350), fill=(200, 40, 40))
d.rectangle((600, 300, 900, 600), fill=(30, 160, 60))
font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 64)
d.text((250, 500), "korvid", font=font, fill=(255, 255, 255))
im.save(f"{out}/photo.png")
im.save(f"{out}/photo.ppm")
im.save(f"{out}/photo.jpg", quality=92)
im.convert("L").save(f"{out}/grey.jpg", quality=92)
py = sys.executable
subprocess.run([py, tpgwrite, "write", f"{out}/photo.png", f"{out}/photo.tpg"], check=True)
subprocess.run([py, tpgwrite, "write", f"{out}/photo.png", f"{out}/explicit.tpg", "--tables",
                "explicit", "--empty", "1,1"], check=True)
for name, extra in (("tiled", ["-t", "256,256"]), ("untiled", [])):
    subprocess.run([opj, "-i", f"{out}/photo.ppm", "-o", f"{out}/{name}.jp2"] + extra, check=True,
                   stdout=subprocess.DEVNULL)
