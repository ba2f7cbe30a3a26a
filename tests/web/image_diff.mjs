// Compares two PNG pictures pixel by pixel in a browser page (playwright): both are decoded with
// createImageBitmap and read back through a 2D canvas, so no image library is needed here.
//   meanAbsDiff     mean of |a - b| over the R, G and B channels of every pixel (0..255)
//   fractionOver32  share of pixels where some channel differs by more than 32
// Pictures of different sizes are compared over their common top-left area (sameSize false).

export async function diffPngs(page, pngBufferA, pngBufferB) {
  const a = Buffer.from(pngBufferA).toString('base64');
  const b = Buffer.from(pngBufferB).toString('base64');
  return page.evaluate(async ([a64, b64]) => {
    const decode = async (b64) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                             { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
      const canvas = document.createElement('canvas');
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      const ctx = canvas.getContext('2d', { willReadFrequently: true });
      ctx.drawImage(bitmap, 0, 0);
      return ctx.getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const [A, B] = await Promise.all([decode(a64), decode(b64)]);
    const width = Math.min(A.width, B.width), height = Math.min(A.height, B.height);
    let sum = 0, over = 0;
    for (let y = 0; y < height; y++) {
      let ia = y * A.width * 4, ib = y * B.width * 4;
      for (let x = 0; x < width; x++, ia += 4, ib += 4) {
        const dr = Math.abs(A.data[ia] - B.data[ib]);
        const dg = Math.abs(A.data[ia + 1] - B.data[ib + 1]);
        const db = Math.abs(A.data[ia + 2] - B.data[ib + 2]);
        sum += dr + dg + db;
        if (dr > 32 || dg > 32 || db > 32) over++;
      }
    }
    const n = width * height;
    return {
      width, height,
      sameSize: A.width === B.width && A.height === B.height,
      meanAbsDiff: n ? sum / (3 * n) : 0,
      fractionOver32: n ? over / n : 0,
    };
  }, [a, b]);
}

// A PNG for a person to look at: A, B and their difference (amplified four times) side by side.
export async function sideBySidePng(page, pngBufferA, pngBufferB) {
  const a = Buffer.from(pngBufferA).toString('base64');
  const b = Buffer.from(pngBufferB).toString('base64');
  const url = await page.evaluate(async ([a64, b64]) => {
    const load = async (b64) => createImageBitmap(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))],
                                                           { type: 'image/png' }));
    const [A, B] = await Promise.all([load(a64), load(b64)]);
    const w = Math.max(A.width, B.width), h = Math.max(A.height, B.height);
    const canvas = document.createElement('canvas');
    canvas.width = 3 * w;
    canvas.height = h;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    ctx.drawImage(A, 0, 0);
    ctx.drawImage(B, w, 0);
    const da = ctx.getImageData(0, 0, w, h), db = ctx.getImageData(w, 0, w, h);
    const out = ctx.createImageData(w, h);
    for (let i = 0; i < out.data.length; i += 4) {
      for (let k = 0; k < 3; k++) out.data[i + k] = Math.min(255, 4 * Math.abs(da.data[i + k] - db.data[i + k]));
      out.data[i + 3] = 255;
    }
    ctx.putImageData(out, 2 * w, 0);
    return canvas.toDataURL('image/png');
  }, [a, b]);
  return Buffer.from(url.split(',')[1], 'base64');
}
