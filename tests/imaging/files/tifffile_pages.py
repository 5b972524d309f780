"""Prints what tifffile reads from each TIFF-based file named on the command line, as one JSON
object keyed by the name: for each image file directory, its photometric interpretation, shape,
sample type, every sample row by row, and every tag's value by its code."""
import json
import sys

import tifffile


def plain(value):
    """A tag's value as JSON holds it: sequences as lists, bytes as lists of numbers."""
    if isinstance(value, (bytes, bytearray)):
        return list(value)
    if isinstance(value, (tuple, list)):
        return [plain(v) for v in value]
    if isinstance(value, (int, float, str)):
        return value
    return str(value)


read = {}
for path in sys.argv[1:]:
    pages = []
    with tifffile.TiffFile(path) as tiff:
        for page in tiff.pages:
            samples = page.asarray()
            pages.append({"photometric": int(page.photometric), "shape": list(samples.shape),
                          "dtype": str(samples.dtype), "samples": samples.ravel().tolist(),
                          "tags": {str(tag.code): plain(tag.value) for tag in page.tags.values()}})
    read[path] = pages
print(json.dumps(read))
