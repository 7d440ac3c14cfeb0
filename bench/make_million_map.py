#!/usr/bin/env python3
"""Writes a folder holding a map of a million cells of the sample meshes (crate, tree, house
by turns over -50..49 on each axis, 16 MB) and the meshes beside it, for measuring the
editor on a big map:

    bench/make_million_map.py /tmp/big
    cd /tmp/big && /usr/bin/time -v mapforge --map vol1m.txt --camera 0,1100,0,80,0 --render a.png
"""
import pathlib
import shutil
import sys


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_million_map.py FOLDER")
    folder = pathlib.Path(sys.argv[1])
    samples = pathlib.Path(__file__).resolve().parent.parent / "examples" / "data"
    shutil.copytree(samples, folder / "data", dirs_exist_ok=True)
    cells = []
    n = 0
    for x in range(-50, 50):
        for y in range(-50, 50):
            for z in range(-50, 50):
                cells.append("%03d %03d %03d %03d " % (x, y, z, 1 + n % 3))
                n += 1
    text = ("XFileName 1 crate.x 2 tree.x 3 house.x ChipData " + "".join(cells)
            + "-999-999-999-01")
    (folder / "vol1m.txt").write_text(text, encoding="ascii")


if __name__ == "__main__":
    main()
