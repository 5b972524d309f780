"""Prints what PIL reads from each image file named on the command line, as one JSON object
keyed by the name: PIL's mode, the samples per pixel and bits per sample it stands for, the
size, and every sample, row by row."""
import json
import sys

from PIL import Image

# PIL reads 16-bit grey PNG as "I" (32-bit integers holding the 16-bit values). It has no
# 16-bit colour mode: of a 48-bit file it keeps each sample's high byte, as "RGB". A mode not
# listed here (a palette, alpha) is reported with 0 channels.
MODES = {"L": (1, 8), "I;16": (1, 16), "I;16B": (1, 16), "I": (1, 16), "RGB": (3, 8)}

read = {}
for path in sys.argv[1:]:
    with Image.open(path) as image:
        image.load()
        channels, bits = MODES.get(image.mode, (0, 0))
        samples = []
        for pixel in image.getdata():
            samples.extend(pixel if isinstance(pixel, tuple) else (pixel,))
        read[path] = {"mode": image.mode, "channels": channels, "bits": bits,
                      "width": image.width, "height": image.height, "samples": samples}
print(json.dumps(read))
