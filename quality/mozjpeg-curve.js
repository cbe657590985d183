// SPDX-License-Identifier: GPL-3.0-or-later
// Encodes raw RGB pixels with mozjpeg (sharp's libvips is built with it) at
// each quality given, at half and at full colour resolution:
//   node mozjpeg-curve.js PIXELS.rgb WIDTH HEIGHT OUT_FOLDER QUALITY...
// writes OUT_FOLDER/mozjpeg-420-Q.jpg and OUT_FOLDER/mozjpeg-444-Q.jpg.
'use strict';
const fs = require('fs');
const path = require('path');
const sharp = require('sharp');

const [pixelsPath, width, height, out, ...qualities] = process.argv.slice(2);
if (!out || qualities.length === 0) {
  console.error('usage: mozjpeg-curve.js PIXELS.rgb WIDTH HEIGHT OUT_FOLDER QUALITY...');
  process.exit(2);
}
if (!sharp.versions.mozjpeg) {
  console.error('this sharp is not built with mozjpeg');
  process.exit(1);
}
const pixels = fs.readFileSync(pixelsPath);
const raw = { width: Number(width), height: Number(height), channels: 3 };

(async () => {
  for (const [subsampling, name] of [['4:2:0', '420'], ['4:4:4', '444']]) {
    for (const quality of qualities) {
      await sharp(pixels, { raw, limitInputPixels: false })
        .jpeg({ quality: Number(quality), mozjpeg: true, chromaSubsampling: subsampling })
        .toFile(path.join(out, `mozjpeg-${name}-${quality}.jpg`));
    }
  }
})().catch((e) => {
  console.error(e.message);
  process.exit(1);
});
