"""Prints what tifffile reads of each TIFF file (a DNG too) named on the command line, as one
JSON object keyed by the name: whether it is a BigTIFF, the shape and sample type of its first
series (a stack's pages as one array), and the SHA-1 of each page's samples, little-endian, row
by row."""
import hashlib
import json
import sys

import numpy
import tifffile

read = {}
for path in sys.argv[1:]:
    with tifffile.TiffFile(path) as tif:
        series = tif.series[0]
        digests = []
        for page in tif.pages:
            samples = page.asarray()
            samples = numpy.ascontiguousarray(samples, dtype=samples.dtype.newbyteorder("<"))
            digests.append(hashlib.sha1(samples.tobytes()).hexdigest())
        read[path] = {"bigtiff": tif.is_bigtiff, "shape": list(series.shape), "dtype": str(series.dtype),
                      "pages": digests}
print(json.dumps(read))
