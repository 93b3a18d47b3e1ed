#!/usr/bin/env python3
"""kuv-lut's tables applied by other programs give kuv's own bytes.

Three steps share one folder of tables, so that each level-16 Hald picture (48 MiB of pixels)
is made once:
  make         a test photo, kuv's output for every look, and kuv-lut's tables of each look
  ffmpeg       haldclut (nearest) must give kuv's bytes exactly; lut3d (tetrahedral) on the
               .cube tables of 33 and 65 is measured and loosely bounded
  imagemagick  convert -hald-clut must give kuv's bytes exactly
A step whose program is missing ends with exit code 77 (skipped) and says why.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys

WIDTH, HEIGHT = 64, 48
SKIPPED = 77

# A look of every per-pixel kind: (name, kuv words).
LOOKS = [
    ("identity", []),
    ("channels", ["-as1.2", "-br20", "-gb0.8", "-qg6"]),
    ("rgb-table", ["-pWARM"]),
    ("hsv-table", ["-upastel"]),
    ("library-table", ["-tcool"]),
    ("hsv", ["-ah1.3", "-bh40", "-gs1.5", "-bv-10", "-ch30", "-qv8"]),
    ("rgb-matrix", ["-msepia", "-ag0.9"]),
    ("hsv-matrix", ["-pVIVID"]),
    ("hue-wrap", ["-nhuewrap", "-bh200"]),
    ("negative", ["-pNEGATIVE"]),
]
CUBE_SIZES = [33, 65]

# An HSV matrix whose hue row carries many hues past the end of the circle.
HUE_WRAP_MATRIX = "KUV_MATRIX\r\n1.5 0.3 0\r\n0 1 0\r\n0 0 1\r\n"


def skip(step, reason):
    # The test command's report takes the line after ": Skipped" as the reason.
    print(f"lut_{step}: Skipped")
    print(reason)
    sys.exit(SKIPPED)


def run(words, cwd, env):
    done = subprocess.run(words, cwd=cwd, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=120, check=False)
    if done.returncode != 0:
        sys.exit(f"{' '.join(words)}: exit {done.returncode}\n"
                 f"{done.stdout.decode(errors='replace')}{done.stderr.decode(errors='replace')}")
    return done.stdout


def photo_bytes():
    # Gradients with noise: every channel takes many values, and neighbours differ.
    generator = random.Random(7)
    pixels = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            pixels += bytes([(x * 4 + generator.randrange(16)) % 256,
                             (y * 5 + generator.randrange(16)) % 256,
                             (x * 2 + y * 3 + generator.randrange(96)) % 256])
    return bytes(pixels)


def make(args, env):
    work = args.work
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with open(os.path.join(work, "photo.q0"), "wb") as out:
        out.write(photo_bytes())
    with open(os.path.join(work, "photo.ipr"), "wb") as out:
        out.write(f"{WIDTH} {HEIGHT}\r\n".encode())
    with open(os.path.join(work, "huewrap.mtx"), "wb") as out:
        out.write(HUE_WRAP_MATRIX.encode())
    run([args.q0png, "photo", "photo.png"], work, env)
    for name, words in LOOKS:
        run([args.kuv, *words, "photo", name + ".q0"], work, env)
        run([args.kuv_lut, *words, name + ".png"], work, env)
        for size in CUBE_SIZES:
            run([args.kuv_lut, *words, "--size", str(size), f"{name}-{size}.cube"], work, env)
    # Eight entries of 0 and 1 that hold the negative exactly at every colour.
    run([args.kuv_lut, "-pNEGATIVE", "--size", "2", "negative-2.cube"], work, env)


def expected(args, name):
    with open(os.path.join(args.work, name + ".q0"), "rb") as image:
        return image.read()


def differences(got, want):
    """The largest difference of a sample and the share of pixels with any difference."""
    largest = 0
    pixels = 0
    for at in range(0, len(want), 3):
        worst = max(abs(got[at + k] - want[at + k]) for k in range(3))
        largest = max(largest, worst)
        pixels += worst > 0
    return largest, pixels / (len(want) // 3)


def ffmpeg_output(work, inputs, graph):
    words = ["ffmpeg", "-nostdin", "-v", "error"]
    for name in inputs:
        words += ["-i", name]
    words += ["-filter_complex", graph, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24",
              "-"]
    return run(words, work, os.environ.copy())


def check_ffmpeg(args):
    if shutil.which("ffmpeg") is None:
        skip("ffmpeg", "ffmpeg not found (Debian package ffmpeg)")
    work = args.work
    faults = []
    for name, _ in LOOKS:
        got = ffmpeg_output(work, ["photo.png", name + ".png"], "[0][1]haldclut=interp=nearest")
        if got != expected(args, name):
            largest, share = differences(got, expected(args, name))
            faults.append(f"haldclut {name}: off by up to {largest} in {share:.1%} of the pixels")
    # The default interpolation rounds: even the identity table moves some samples.
    got = ffmpeg_output(work, ["photo.png", "identity.png"], "[0][1]haldclut")
    largest, share = differences(got, expected(args, "identity"))
    print(f"haldclut trilinear, identity level 16: up to {largest} in {share:.1%} of the pixels")
    # lut3d makes 8-bit samples of its results without rounding: even a table that is exact
    # there comes out a level low where the float result falls a hair below the level.
    got = ffmpeg_output(work, ["photo.png"], "[0]lut3d=file=negative-2.cube:interp=tetrahedral")
    largest, share = differences(got, expected(args, "negative"))
    print(f"lut3d, negative exact in 2 entries an axis: up to {largest} in {share:.1%} of the pixels")
    print("lut3d tetrahedral: look, size, largest difference, share of pixels")
    for name, _ in LOOKS:
        for size in CUBE_SIZES:
            got = ffmpeg_output(work, ["photo.png"],
                                f"[0]lut3d=file={name}-{size}.cube:interp=tetrahedral")
            largest, share = differences(got, expected(args, name))
            print(f"  {name:14} {size:3} {largest:4} {share:7.1%}")
            # Loose: a .cube samples the look between its levels; only the identity and the
            # per-channel looks without steps are smooth enough to come within a level.
            if name == "identity" and largest > 1:
                faults.append(f"lut3d {name} {size}: off by {largest}")
    return faults


def check_imagemagick(args):
    convert = shutil.which("convert")
    if convert is None:
        skip("imagemagick", "ImageMagick's convert not found (Debian package imagemagick)")
    faults = []
    for name, _ in LOOKS:
        got = run([convert, "photo.png", name + ".png", "-hald-clut", "-depth", "8", "rgb:-"],
                  args.work, os.environ.copy())
        if got != expected(args, name):
            largest, share = differences(got, expected(args, name))
            faults.append(f"-hald-clut {name}: off by up to {largest} in {share:.1%} of the pixels")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("step", choices=["make", "ffmpeg", "imagemagick"])
    parser.add_argument("--kuv", required=True)
    parser.add_argument("--kuv-lut", required=True)
    parser.add_argument("--q0png", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    # The samples are found as a user's support files are: along KUVPATH.
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "KUVPATH": args.samples}
    if args.step == "make":
        make(args, env)
        return
    faults = check_ffmpeg(args) if args.step == "ffmpeg" else check_imagemagick(args)
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
