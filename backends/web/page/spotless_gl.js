// WebGL drawing for backends/web/src/renderer.cpp. The C++ side builds a frame as one array of
// vertices (x, y in canvas pixels, u, v, RGBA bytes; 20 bytes each) and a list of batches
// (texture, mask, first vertex, vertex count, whole: drawn over the bars too) in the wasm heap;
// one call hands both over.
// Textures are numbered; 0 is a white pixel (plain rectangles when there is no atlas), the
// others hold atlas pages (small sprites, the labels rasterised with a 2D canvas, a white patch),
// large sprites and erase masks (one byte per cell).
mergeInto(LibraryManager.library, {
  $SpotlessGl: {
    gl: null,
    generation: 0,
    textures: [null],
    free: [],
    buffer: null,
    plain: null,
    masked: null,
    text: null,     // the 2D canvas labels are drawn in
    metrics: null,  // the label font's ascent and descent per pixel of size
    context: function () {
      var G = SpotlessGl;
      if (G.gl) return G.gl;
      var c = Module['canvas'];
      if (!c) return null;
      // The picture is opaque. The drawing buffer is not kept after the browser shows it (keeping
      // it costs a copy of the whole buffer every frame); a frame that would not change is not
      // drawn, and the page goes on showing the last one. A script's run keeps it: its last
      // picture is read from the canvas after the run (Module.spotlessKeepDrawing); the game's
      // own picture is read in the task that draws it (Module.spotlessPicture).
      if (!c.spotlessGl) {
        c.spotlessGl = c.getContext('webgl', {alpha: false, antialias: false, depth: false, stencil: false,
                                              premultipliedAlpha: false,
                                              preserveDrawingBuffer: !!Module['spotlessKeepDrawing']});
        if (!c.spotlessGl) {
          console.error('spotless: this browser cannot draw with WebGL');
          return null;
        }
        c.addEventListener('webglcontextlost', function (e) { e.preventDefault(); G.gl = null; }, false);
        c.addEventListener('webglcontextrestored', function () { G.setup(); }, false);
      }
      G.setup();
      return G.gl;
    },
    program: function (gl, fragment, withMask) {
      var vs = 'attribute vec2 aPos; attribute vec2 aUv; attribute vec4 aColor; uniform vec2 uSize;\n' +
               'varying vec2 vUv; varying vec4 vColor;\n' +
               'void main() { gl_Position = vec4(aPos.x / uSize.x * 2.0 - 1.0, 1.0 - aPos.y / uSize.y * 2.0, 0.0, 1.0);\n' +
               '  vUv = aUv; vColor = aColor; }';
      var head = '#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\nprecision mediump float;\n#endif\n';
      var compile = function (type, src) {
        var s = gl.createShader(type);
        gl.shaderSource(s, src);
        gl.compileShader(s);
        if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) console.error('spotless: shader: ' + gl.getShaderInfoLog(s));
        return s;
      };
      var p = gl.createProgram();
      gl.attachShader(p, compile(gl.VERTEX_SHADER, vs));
      gl.attachShader(p, compile(gl.FRAGMENT_SHADER, head + fragment));
      gl.bindAttribLocation(p, 0, 'aPos');
      gl.bindAttribLocation(p, 1, 'aUv');
      gl.bindAttribLocation(p, 2, 'aColor');
      gl.linkProgram(p);
      if (!gl.getProgramParameter(p, gl.LINK_STATUS)) console.error('spotless: program: ' + gl.getProgramInfoLog(p));
      var out = {program: p, size: gl.getUniformLocation(p, 'uSize')};
      gl.useProgram(p);
      gl.uniform1i(gl.getUniformLocation(p, 'uTex'), 0);
      if (withMask) gl.uniform1i(gl.getUniformLocation(p, 'uMask'), 1);
      return out;
    },
    setup: function () {
      var G = SpotlessGl;
      var gl = Module['canvas'].spotlessGl;
      if (!gl || gl.isContextLost()) { G.gl = null; return; }
      G.gl = gl;
      G.generation++;
      G.textures = [null];
      G.free = [];
      // Colours are straight (not premultiplied) and blended as the desktop's renderer blends.
      G.plain = G.program(gl, 'uniform sampler2D uTex; varying vec2 vUv; varying vec4 vColor;\n' +
                              'void main() { gl_FragColor = texture2D(uTex, vUv) * vColor; }', false);
      // An erase layer: the mask's cell value (255 erased) takes its share of the alpha.
      G.masked = G.program(gl, 'uniform sampler2D uTex; uniform sampler2D uMask; varying vec2 vUv; varying vec4 vColor;\n' +
                               'void main() { vec4 c = texture2D(uTex, vUv) * vColor;\n' +
                               '  c.a *= 1.0 - texture2D(uMask, vUv).r; gl_FragColor = c; }', true);
      G.buffer = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, G.buffer);
      gl.enableVertexAttribArray(0);
      gl.enableVertexAttribArray(1);
      gl.enableVertexAttribArray(2);
      gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 20, 0);
      gl.vertexAttribPointer(1, 2, gl.FLOAT, false, 20, 8);
      gl.vertexAttribPointer(2, 4, gl.UNSIGNED_BYTE, true, 20, 16);
      gl.disable(gl.DEPTH_TEST);
      gl.disable(gl.CULL_FACE);
      gl.enable(gl.BLEND);
      gl.blendFuncSeparate(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA, gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
      gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
      G.textures[0] = G.make(gl);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array([255, 255, 255, 255]));
    },
    make: function (gl) {
      var t = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      return t;
    },
    stats: function () {
      return Module['spotlessDrawStats'] || (Module['spotlessDrawStats'] = {
        frames: 0, totalMs: 0, maxMs: 0, firstMs: 0, batches: 0, vertices: 0,
        pictureUploads: 0, pictureTexels: 0, maskUploads: 0, maskTexels: 0, wholeMaskUploads: 0,
        wholeMaskTexels: 0});
    },
    // Uploads by kind, so a test can tell a mask's partial update from a whole one.
    count: function (format, texels, whole) {
      var st = SpotlessGl.stats();
      if (format === 1) {
        st.maskUploads++;
        st.maskTexels += texels;
        if (whole) {
          st.wholeMaskUploads++;
          st.wholeMaskTexels += texels;
        }
      } else {
        st.pictureUploads++;
        st.pictureTexels += texels;
      }
    },
    bind: function (gl, id) {
      var t = SpotlessGl.textures[id];
      if (!t) return false;
      gl.bindTexture(gl.TEXTURE_2D, t);
      return true;
    },
    draw: function (gl, w, h, cx, cy, cw, ch, vptr, vcount, bptr, bcount) {
      var G = SpotlessGl;
      // The clip box is given from the top; GL counts from the bottom. A batch marked whole is
      // drawn over the bars too (ads laid out on the whole screen).
      gl.enable(gl.SCISSOR_TEST);
      gl.scissor(cx, h - cy - ch, cw, ch);
      var cut = true;
      gl.bindBuffer(gl.ARRAY_BUFFER, G.buffer);
      gl.bufferData(gl.ARRAY_BUFFER, HEAPU8.subarray(vptr, vptr + vcount * 20), gl.STREAM_DRAW);
      var current = null;
      var b = bptr >> 2;
      for (var i = 0; i < bcount; i++, b += 5) {
        var tex = HEAP32[b], mask = HEAP32[b + 1], first = HEAP32[b + 2], count = HEAP32[b + 3];
        var whole = HEAP32[b + 4] !== 0;
        if (whole === cut) {
          cut = !whole;
          if (cut) gl.enable(gl.SCISSOR_TEST); else gl.disable(gl.SCISSOR_TEST);
        }
        var p = mask > 0 && G.textures[mask] ? G.masked : G.plain;
        if (p !== current) {
          current = p;
          gl.useProgram(p.program);
          gl.uniform2f(p.size, w, h);
        }
        if (p === G.masked) {
          gl.activeTexture(gl.TEXTURE1);
          G.bind(gl, mask);
          gl.activeTexture(gl.TEXTURE0);
        }
        if (!G.bind(gl, tex)) G.bind(gl, 0);
        gl.drawArrays(gl.TRIANGLES, first, count);
      }
    },
    // The desktop's font library sets glyphs one after another on whole pixels, each moved on by
    // its advance rounded to a pixel (and no kerning): labels are laid out the same way here, so
    // lines break, centre and end where they do there. Advances by size and character.
    advances: {},
    advanceCount: 0,
    advance: function (ctx, px, ch) {
      var key = px + ':' + ch;
      var a = SpotlessGl.advances[key];
      if (a === undefined) {
        if (++SpotlessGl.advanceCount > 20000) { SpotlessGl.advances = {}; SpotlessGl.advanceCount = 1; }
        a = SpotlessGl.advances[key] = Math.round(ctx.measureText(ch).width);
      }
      return a;
    },
    width: function (ctx, px, chars) {
      var w = 0;
      for (var i = 0; i < chars.length; i++) w += SpotlessGl.advance(ctx, px, chars[i]);
      return w;
    },
    // Lines (arrays of characters) of a label: broken at the last space that keeps a line within
    // `wrap` pixels, inside a word only when the word alone is wider; at '\n' always.
    lines: function (ctx, px, text, wrap) {
      var G = SpotlessGl;
      var out = [];
      var paragraphs = text.replace(/\r\n?/g, '\n').split('\n');
      for (var i = 0; i < paragraphs.length; i++) {
        var p = Array.from(paragraphs[i]);
        if (wrap <= 0) { out.push(p); continue; }
        while (true) {
          // The longest start that fits (at least one character).
          var n = 0, w = 0;
          while (n < p.length && w + G.advance(ctx, px, p[n]) <= wrap) w += G.advance(ctx, px, p[n++]);
          if (n === p.length) { out.push(p); break; }
          n = Math.max(1, n);
          var cut = p.lastIndexOf(' ', n);
          if (cut > 0) {
            out.push(p.slice(0, cut));
            p = p.slice(cut + 1);
          } else {
            out.push(p.slice(0, n));
            p = p.slice(n);
          }
          if (!p.length) break;
        }
      }
      return out;
    },
  },

  spotless_gl_generation__deps: ['$SpotlessGl'],
  spotless_gl_generation: function () {
    var G = SpotlessGl;
    G.context();
    return G.generation;
  },

  spotless_gl_texture_new__deps: ['$SpotlessGl'],
  spotless_gl_texture_new: function () {
    var G = SpotlessGl, gl = G.context();
    if (!gl) return -1;
    var id = G.free.length ? G.free.pop() : G.textures.length;
    G.textures[id] = G.make(gl);
    return id;
  },

  spotless_gl_texture_delete__deps: ['$SpotlessGl'],
  spotless_gl_texture_delete: function (id) {
    var G = SpotlessGl;
    if (id <= 0 || !G.textures[id]) return;
    if (G.gl) G.gl.deleteTexture(G.textures[id]);
    G.textures[id] = null;
    G.free.push(id);
  },

  spotless_gl_texture_image__deps: ['$SpotlessGl'],
  spotless_gl_texture_image: function (id, format, w, h, ptr) {
    var G = SpotlessGl, gl = G.gl;
    if (!gl || !G.bind(gl, id)) return;
    var fmt = format === 1 ? gl.LUMINANCE : gl.RGBA;
    var n = w * h * (format === 1 ? 1 : 4);
    if (ptr) SpotlessGl.count(format, w * h, true);
    gl.texImage2D(gl.TEXTURE_2D, 0, fmt, w, h, 0, fmt, gl.UNSIGNED_BYTE, ptr ? HEAPU8.subarray(ptr, ptr + n) : null);
  },

  spotless_gl_texture_sub__deps: ['$SpotlessGl'],
  spotless_gl_texture_sub: function (id, format, x, y, w, h, ptr) {
    var G = SpotlessGl, gl = G.gl;
    if (!gl || !G.bind(gl, id)) return;
    var fmt = format === 1 ? gl.LUMINANCE : gl.RGBA;
    var n = w * h * (format === 1 ? 1 : 4);
    SpotlessGl.count(format, w * h, false);
    gl.texSubImage2D(gl.TEXTURE_2D, 0, x, y, w, h, fmt, gl.UNSIGNED_BYTE, HEAPU8.subarray(ptr, ptr + n));
  },

  spotless_gl_max_texture_size__deps: ['$SpotlessGl'],
  spotless_gl_max_texture_size: function () {
    var gl = SpotlessGl.context();
    return gl ? gl.getParameter(gl.MAX_TEXTURE_SIZE) : 2048;
  },

  spotless_gl_text_layout__deps: ['$SpotlessGl'],
  spotless_gl_text_layout: function (textPtr, px, wrap, align, sizePtr) {
    var G = SpotlessGl;
    var text = UTF8ToString(textPtr);
    if (!G.text) G.text = document.createElement('canvas');
    var c = G.text;
    // In memory, not on the GPU: WebGL takes the label from it, and from a GPU canvas that is a
    // read-back that stalls the pipeline.
    var ctx = c.getContext('2d', {willReadFrequently: true});
    var font = px + 'px SpotlessSans, "DejaVu Sans", sans-serif';
    ctx.font = font;
    // The font's ascent and line height in whole pixels, as the desktop's font library has them:
    // the font's own figures scaled to the size and rounded up. (The browser reports them rounded
    // to whole pixels, so they are read once at a size where that loses nothing.)
    if (!G.metrics) {
      ctx.font = '2048px SpotlessSans, "DejaVu Sans", sans-serif';
      var big = ctx.measureText('Hg');
      G.metrics = {ascent: big.fontBoundingBoxAscent / 2048, descent: big.fontBoundingBoxDescent / 2048};
      ctx.font = font;
    }
    var ascent = Math.ceil(G.metrics.ascent * px - 1e-4);
    var lineH = Math.max(1, Math.ceil((G.metrics.ascent + G.metrics.descent) * px - 1e-4));
    var lines = G.lines(ctx, px, text, wrap);
    var widths = lines.map(function (l) { return G.width(ctx, px, l); });
    var widest = Math.max.apply(null, widths);
    // Several lines fill the wrap width; one line is as wide as its text.
    var w = lines.length > 1 && wrap > 0 ? wrap : widest;
    var h = lines.length * lineH;
    if (w <= 0 || h <= 0) return 0;
    // A clear pixel all round: the label's edge on an atlas page.
    if (c.width !== w + 2) c.width = w + 2;
    if (c.height !== h + 2) c.height = h + 2;
    ctx.clearRect(0, 0, w + 2, h + 2);
    ctx.font = font;
    ctx.fillStyle = '#fff';
    ctx.textBaseline = 'alphabetic';
    ctx.textAlign = 'left';
    for (var i = 0; i < lines.length; i++) {
      var x = 1 + (align === 0 ? 0 : align === 2 ? w - widths[i] : Math.floor((w - widths[i]) / 2));
      for (var k = 0; k < lines[i].length; k++) {
        var ch = lines[i][k];
        if (ch !== ' ') ctx.fillText(ch, x, 1 + ascent + i * lineH);
        x += G.advance(ctx, px, ch);
      }
    }
    HEAP32[sizePtr >> 2] = w;
    HEAP32[(sizePtr >> 2) + 1] = h;
    return 1;
  },

  spotless_gl_text_upload__deps: ['$SpotlessGl'],
  spotless_gl_text_upload: function (id, x, y) {
    var G = SpotlessGl, gl = G.gl;
    if (!gl || !G.text || !G.bind(gl, id)) return;
    if (x < 0) gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, G.text);
    else gl.texSubImage2D(gl.TEXTURE_2D, 0, x, y, gl.RGBA, gl.UNSIGNED_BYTE, G.text);
  },

  spotless_gl_frame__deps: ['$SpotlessGl'],
  spotless_gl_frame: function (w, h, clearRgb, cx, cy, cw, ch, vptr, vcount, bptr, bcount, startedMs) {
    var G = SpotlessGl, gl = G.context();
    if (!gl) return;
    gl.viewport(0, 0, w, h);
    gl.disable(gl.SCISSOR_TEST);
    gl.clearColor(((clearRgb >> 16) & 255) / 255, ((clearRgb >> 8) & 255) / 255, (clearRgb & 255) / 255, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    if (vcount && bcount) G.draw(gl, w, h, cx, cy, cw, ch, vptr, vcount, bptr, bcount);
    // What drawing costs, for a player's browser as for a benchmark.
    var st = G.stats();
    var ms = performance.now() - startedMs;
    if (!st.frames) st.firstMs = ms;  // with the scene's uploads
    st.frames++;
    st.totalMs += ms;
    st.maxMs = Math.max(st.maxMs, ms);
    st.batches = bcount;
    st.vertices = vcount;
  },
});
