// The page services the C++ side calls (backends/web/src/*.cpp declare them): address
// parameters, online state, tabs, storage, the canvas's size, input events and Web Audio.
mergeInto(LibraryManager.library, {
  $SpotlessPage__postset: 'SpotlessPage.init();',
  $SpotlessPage__deps: ['$SpotlessAudio'],
  $SpotlessPage: {
    events: [],
    persisting: false,
    persistAgain: false,
    away: false,
    // A phone held sideways: the page shows the hint to turn it (index.html, the same query)
    // instead of a picture a quarter of the screen wide.
    sidewaysQuery: '(orientation: landscape) and (pointer: coarse) and (max-height: 500px)',
    sideways: null,
    init: function () {
      // The engine decodes its own images and sounds: the loader is not to decode every PNG of
      // the package into a canvas and every sound into an audio element as it unpacks them
      // (a fifth of a second of the page's thread at 6x slower CPU, and all the pixels kept).
      Module['noImageDecoding'] = true;
      Module['noAudioDecoding'] = true;
      if (typeof window === 'undefined') return;
      var page = SpotlessPage;
      var canvas = function () { return Module['canvas']; };
      // Canvas pixels of an event (the drawing buffer may be larger than the CSS box).
      var at = function (e) {
        var c = canvas();
        var r = c.getBoundingClientRect();
        return [(e.clientX - r.left) * (c.width / Math.max(1, r.width)),
                (e.clientY - r.top) * (c.height / Math.max(1, r.height))];
      };
      var finger = null;  // the pointer id acting as the finger
      var start = function () {
        var c = canvas();
        if (!c || c.spotlessListening) return;
        c.spotlessListening = true;
        c.addEventListener('pointerdown', function (e) {
          if (finger !== null) return;
          finger = e.pointerId;
          try { c.setPointerCapture(e.pointerId); } catch (err) {}
          var p = at(e); page.events.push([1, p[0], p[1]]);
          e.preventDefault();
        });
        c.addEventListener('pointermove', function (e) {
          if (finger !== null && e.pointerId !== finger) return;
          var p = at(e); page.events.push([2, p[0], p[1]]);
        });
        var up = function (e) {
          if (e.pointerId !== finger) return;
          finger = null;
          var p = at(e); page.events.push([3, p[0], p[1]]);
        };
        c.addEventListener('pointerup', up);
        c.addEventListener('pointercancel', up);
      };
      if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start); else start();
      // Nowhere on the page (the canvas, the bars around the picture, the hints) does a long
      // press open a menu or select, or a double tap or a pinch zoom: the page is the game's
      // screen. The style sheet says the same (touch-action, user-select, touch-callout).
      var block = function (e) { e.preventDefault(); };
      ['contextmenu', 'selectstart', 'dblclick', 'gesturestart'].forEach(function (kind) {
        document.addEventListener(kind, block, {capture: true});
      });
      // Phone browsers let a page make sound only from a touch's end or a click (not its start).
      ['pointerup', 'touchend', 'click', 'keydown'].forEach(function (kind) {
        document.addEventListener(kind, function () { SpotlessAudio.unlock(); }, {capture: true, passive: true});
      });
      window.addEventListener('keydown', function (e) {
        if (e.key === 'Escape' && !e.repeat) page.events.push([4, 0, 0]);
      });
      document.addEventListener('visibilitychange', function () {
        page.lookAway();
        if (document.hidden) page.persistNow();
      });
      if (window.matchMedia) {
        page.sideways = window.matchMedia(page.sidewaysQuery);
        var turned = function () { page.lookAway(); };
        if (page.sideways.addEventListener) page.sideways.addEventListener('change', turned);
        else if (page.sideways.addListener) page.sideways.addListener(turned);
      }
      page.away = page.isAway();
      // The game's picture as the player sees it, copied into a 2D canvas: drawn again first,
      // since the drawing buffer is not kept once the browser has shown it.
      Module['spotlessPicture'] = function () {
        var c = canvas();
        if (Module['_spotless_redraw']) Module['_spotless_redraw']();
        var copy = document.createElement('canvas');
        copy.width = c.width;
        copy.height = c.height;
        copy.getContext('2d', {willReadFrequently: true}).drawImage(c, 0, 0);
        return copy;
      };
      window.addEventListener('blur', function () { page.events.push([7, 0, 0]); });
      window.addEventListener('focus', function () { page.events.push([8, 0, 0]); });
      window.addEventListener('pagehide', function () { page.persistNow(); });
    },
    isAway: function () {
      var p = SpotlessPage;
      return !!(document.hidden || (p.sideways && p.sideways.matches));
    },
    // Out of sight (or back): the game pauses at once, not at its next frame (a hidden page gets
    // none), and its sound stops.
    lookAway: function () {
      var page = SpotlessPage;
      var away = page.isAway();
      if (away === page.away) return;
      page.away = away;
      // Touches queued before the page went away are not played when it is back.
      if (away) page.events = page.events.filter(function (e) { return e[0] > 3; });
      SpotlessAudio.setAway(away);
      if (Module['_spotless_page_away'] && runtimeInitialized) Module['_spotless_page_away'](away ? 1 : 0);
    },
    persistNow: function () {
      var page = SpotlessPage;
      if (typeof IDBFS === 'undefined' || Module['spotlessStoreOwner'] === false) return;
      if (page.persisting) { page.persistAgain = true; return; }
      page.persisting = true;
      FS.syncfs(false, function (err) {
        page.persisting = false;
        if (err) console.warn('spotless: the store could not be kept in the browser: ' + err);
        Module['spotlessPersisted'] = (Module['spotlessPersisted'] || 0) + 1;
        if (page.persistAgain) { page.persistAgain = false; page.persistNow(); }
      });
    },
  },

  spotless_page_param__deps: ['$SpotlessPage', 'malloc'],
  spotless_page_param: function (name) {
    var params = new URLSearchParams(window.location.search);
    var key = UTF8ToString(name);
    if (!params.has(key)) return 0;
    var value = params.get(key);
    var size = lengthBytesUTF8(value) + 1;
    var ptr = _malloc(size);
    stringToUTF8(value, ptr, size);
    return ptr;
  },
  spotless_page_online: function () { return navigator.onLine ? 1 : 0; },
  spotless_page_memory_mb: function () {
    var gb = navigator.deviceMemory;
    return Math.round((typeof gb === 'number' && gb > 0 ? gb : 4) * 1024);
  },
  spotless_page_open: function (url) {
    var w = window.open(UTF8ToString(url), '_blank', 'noopener');
    // With noopener the browser answers null even when it opened the tab; only a thrown error or
    // a blocked pop-up (reported by the browser in the console) is a refusal we can see.
    return 1;
  },
  spotless_page_persist__deps: ['$SpotlessPage'],
  spotless_page_persist: function () { SpotlessPage.persistNow(); },
  spotless_page_now: function () { return performance.now(); },
  spotless_page_away_now__deps: ['$SpotlessPage'],
  spotless_page_away_now: function () { return SpotlessPage.isAway() ? 1 : 0; },
  spotless_page_canvas_size: function (w, h) {
    var c = Module['canvas'];
    var dpr = window.devicePixelRatio || 1;
    var r = c.getBoundingClientRect();
    var cw = r.width * dpr, ch = r.height * dpr;
    // The 9:16 picture drawn in the middle at most as large as the art (1080x1920); the bars
    // around it at the same scale.
    var scale = Math.min(1, 1080 / Math.max(1, Math.min(cw, ch * 9 / 16)));
    cw = Math.max(1, Math.round(cw * scale));
    ch = Math.max(1, Math.round(ch * scale));
    if (Module['spotlessFixedSize']) { cw = Module['spotlessFixedSize'][0]; ch = Module['spotlessFixedSize'][1]; }
    if (c.width !== cw) c.width = cw;
    if (c.height !== ch) c.height = ch;
    HEAP32[w >> 2] = c.width;
    HEAP32[h >> 2] = c.height;
  },
  spotless_page_result: function (json) {
    var text = UTF8ToString(json);
    window.spotlessResult = JSON.parse(text);
    console.log('spotless result: ' + text);
    if (Module['onSpotlessResult']) Module['onSpotlessResult'](window.spotlessResult);
  },

  spotless_page_first_frame: function () {
    if (window.spotlessFirstFrameMs === undefined) window.spotlessFirstFrameMs = performance.now();
  },
  spotless_page_frame: function (now) {
    var f = window.spotlessFrames || (window.spotlessFrames = []);
    f.push(now);
    if (f.length > 600) f.splice(0, f.length - 600);
  },

  spotless_input_next__deps: ['$SpotlessPage'],
  spotless_input_next: function (x, y) {
    var e = SpotlessPage.events.shift();
    if (!e) return 0;
    HEAPF32[x >> 2] = e[1];
    HEAPF32[y >> 2] = e[2];
    return e[0];
  },

  // Web Audio. The context is made at the player's first touch's end (or a click, a key): a
  // phone's browser would not let it play before, and making it costs the page's thread
  // before the first frame. Voices asked for before then wait, and start where they would be
  // by then (a short sound already over does not play).
  $SpotlessAudio: {
    ctx: null,
    available: false,  // the browser has Web Audio (and the game opened it)
    buffers: {},   // path -> AudioBuffer, or a promise while decoding
    voices: {},    // id -> {path, loop, volume, gain, source, asked, startedAt, offset, paused, stopped}
    unlocked: false,  // the player's first touch has ended (or a click, a key)
    away: false,      // the page is out of sight
    allPaused: false, // the game paused all sound
    // The context runs while the page is in sight, unlocked and not paused by the game.
    apply: function () {
      var a = SpotlessAudio;
      if (!a.ctx || a.ctx.state === 'closed') return;
      var run = a.unlocked && !a.away && !a.allPaused;
      if (run && a.ctx.state !== 'running') a.ctx.resume();
      else if (!run && a.ctx.state === 'running') a.ctx.suspend();
    },
    unlock: function () {
      var a = SpotlessAudio;
      if (a.unlocked) return;
      a.unlocked = true;
      a.make();
      a.apply();
    },
    make: function () {
      var a = SpotlessAudio;
      if (a.ctx || !a.available || !a.unlocked) return;
      var A = window.AudioContext || window.webkitAudioContext;
      a.ctx = new A();
      // A browser that starts or stops the context itself is brought back to what the page wants.
      a.ctx.addEventListener('statechange', function () { a.apply(); });
      Module['spotlessAudioContext'] = a.ctx;
      var nowMs = performance.now();
      for (var id in a.voices) {
        var v = a.voices[id];
        v.asked = a.ctx.currentTime - (nowMs - v.askedMs) / 1000;
        if (!a.attach(v)) delete a.voices[id];
      }
    },
    // The voice's gain and buffer, and its sound started once the buffer is decoded.
    attach: function (v) {
      var a = SpotlessAudio;
      var b = a.buffer(v.path);
      if (b === null) return false;
      v.gain = a.ctx.createGain();
      v.gain.gain.value = v.volume;
      v.gain.connect(a.ctx.destination);
      var begin = function (decoded) {
        // Decoding (or the player's first touch) took a moment: start where the voice would be.
        v.offset = Math.max(0, a.ctx.currentTime - v.asked);
        a.start(v, decoded);
      };
      if (b instanceof AudioBuffer) begin(b); else b.then(begin);
      return true;
    },
    setAway: function (away) {
      SpotlessAudio.away = away;
      SpotlessAudio.apply();
    },
    buffer: function (path) {
      var a = SpotlessAudio;
      var b = a.buffers[path];
      if (b) return b;
      var bytes;
      try { bytes = FS.readFile(path); } catch (err) { return null; }
      var copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
      a.buffers[path] = a.ctx.decodeAudioData(copy).then(function (decoded) {
        a.buffers[path] = decoded;
        a.decoded = (a.decoded || 0) + 1;
        Module['spotlessAudioDecoded'] = a.decoded;
        return decoded;
      }, function (err) {
        console.warn('spotless: the browser could not decode ' + path + ': ' + err);
        a.buffers[path] = null;
        return null;
      });
      return a.buffers[path];
    },
    start: function (v, buffer) {
      var a = SpotlessAudio;
      if (!buffer) return;
      v.buffer = buffer;
      if (v.stopped || v.paused) return;
      var s = a.ctx.createBufferSource();
      s.buffer = buffer;
      s.loop = v.loop;
      s.connect(v.gain);
      var offset = v.loop ? v.offset % buffer.duration : v.offset;
      if (!v.loop && offset >= buffer.duration) return;
      s.start(0, offset);
      v.source = s;
      v.startedAt = a.ctx.currentTime - offset;
    },
    halt: function (v) {
      if (!v.source) return;
      try { v.source.stop(); } catch (err) {}
      v.source.disconnect();
      v.offset = SpotlessAudio.ctx.currentTime - v.startedAt;
      v.source = null;
    },
  },

  spotless_audio_open__deps: ['$SpotlessAudio', '$SpotlessPage'],
  spotless_audio_open: function () {
    var a = SpotlessAudio;
    a.available = !!(window.AudioContext || window.webkitAudioContext);
    if (!a.available) return 0;
    a.away = SpotlessPage.isAway();
    a.make();  // at once when the player has touched the page already
    a.apply();
    return 1;
  },
  spotless_audio_close__deps: ['$SpotlessAudio'],
  spotless_audio_close: function () {
    var a = SpotlessAudio;
    for (var id in a.voices) {
      var v = a.voices[id];
      v.stopped = true;
      a.halt(v);
      if (v.gain) v.gain.disconnect();
    }
    a.voices = {};
  },
  spotless_audio_play__deps: ['$SpotlessAudio'],
  spotless_audio_play: function (id, path, loop, volume) {
    var a = SpotlessAudio;
    if (!a.available) return 0;
    var p = UTF8ToString(path);
    var v = {path: p, loop: !!loop, volume: volume, gain: null, source: null, startedAt: 0, offset: 0,
             paused: false, stopped: false, askedMs: performance.now(), asked: a.ctx ? a.ctx.currentTime : 0};
    if (a.ctx) {
      if (!a.attach(v)) return 0;
    } else if (!FS.analyzePath(p).exists) {
      return 0;
    }
    a.voices[id] = v;
    return 1;
  },
  spotless_audio_stop__deps: ['$SpotlessAudio'],
  spotless_audio_stop: function (id) {
    var a = SpotlessAudio, v = a.voices[id];
    if (!v) return;
    v.stopped = true;
    a.halt(v);
    if (v.gain) v.gain.disconnect();
    delete a.voices[id];
  },
  spotless_audio_volume__deps: ['$SpotlessAudio'],
  spotless_audio_volume: function (id, volume) {
    var v = SpotlessAudio.voices[id];
    if (!v) return;
    v.volume = volume;
    if (v.gain) v.gain.gain.value = volume;
  },
  spotless_audio_pause__deps: ['$SpotlessAudio'],
  spotless_audio_pause: function (id, paused) {
    var a = SpotlessAudio, v = a.voices[id];
    if (!v || v.paused === !!paused) return;
    v.paused = !!paused;
    if (paused) a.halt(v);
    else if (v.buffer) a.start(v, v.buffer);
  },
  spotless_audio_pause_all__deps: ['$SpotlessAudio'],
  spotless_audio_pause_all: function (paused) {
    var a = SpotlessAudio;
    a.allPaused = !!paused;
    a.apply();
  },
});
