// The page services the C++ side calls (backends/web/src/*.cpp declare them): address
// parameters, online state, tabs, storage, the canvas's size, input events and Web Audio.
mergeInto(LibraryManager.library, {
  $SpotlessPage__postset: 'SpotlessPage.init();',
  $SpotlessPage: {
    events: [],
    persisting: false,
    persistAgain: false,
    init: function () {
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
          SpotlessAudio.unlock();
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
        c.addEventListener('contextmenu', function (e) { e.preventDefault(); });
      };
      if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start); else start();
      window.addEventListener('keydown', function (e) {
        if (e.key === 'Escape' && !e.repeat) page.events.push([4, 0, 0]);
      });
      document.addEventListener('visibilitychange', function () {
        page.events.push([document.hidden ? 5 : 6, 0, 0]);
        if (document.hidden) page.persistNow();
      });
      window.addEventListener('blur', function () { page.events.push([7, 0, 0]); });
      window.addEventListener('focus', function () { page.events.push([8, 0, 0]); });
      window.addEventListener('pagehide', function () { page.persistNow(); });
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
  spotless_page_canvas_size: function (w, h) {
    var c = Module['canvas'];
    var dpr = window.devicePixelRatio || 1;
    var r = c.getBoundingClientRect();
    var cw = Math.max(1, Math.round(r.width * dpr)), ch = Math.max(1, Math.round(r.height * dpr));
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

  $SpotlessAudio: {
    ctx: null,
    buffers: {},   // path -> AudioBuffer, or a promise while decoding
    voices: {},    // id -> {path, loop, gain, source, startedAt, offset, paused, stopped}
    unlock: function () {
      var a = SpotlessAudio;
      if (a.ctx && a.ctx.state === 'suspended' && !a.allPaused) a.ctx.resume();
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

  spotless_audio_open__deps: ['$SpotlessAudio'],
  spotless_audio_open: function () {
    var A = window.AudioContext || window.webkitAudioContext;
    if (!A) return 0;
    if (!SpotlessAudio.ctx) SpotlessAudio.ctx = new A();
    return 1;
  },
  spotless_audio_close__deps: ['$SpotlessAudio'],
  spotless_audio_close: function () {
    var a = SpotlessAudio;
    for (var id in a.voices) a.halt(a.voices[id]);
    a.voices = {};
  },
  spotless_audio_play__deps: ['$SpotlessAudio'],
  spotless_audio_play: function (id, path, loop, volume) {
    var a = SpotlessAudio;
    if (!a.ctx) return 0;
    var p = UTF8ToString(path);
    var b = a.buffer(p);
    if (b === null) return 0;
    var gain = a.ctx.createGain();
    gain.gain.value = volume;
    gain.connect(a.ctx.destination);
    var v = {loop: !!loop, gain: gain, source: null, startedAt: a.ctx.currentTime, offset: 0, paused: false,
             stopped: false, asked: a.ctx.currentTime};
    a.voices[id] = v;
    if (b instanceof AudioBuffer) a.start(v, b);
    else b.then(function (decoded) {
      // Decoding took a moment: start where the voice would be by now.
      v.offset = a.ctx.currentTime - v.asked;
      a.start(v, decoded);
    });
    return 1;
  },
  spotless_audio_stop__deps: ['$SpotlessAudio'],
  spotless_audio_stop: function (id) {
    var a = SpotlessAudio, v = a.voices[id];
    if (!v) return;
    v.stopped = true;
    a.halt(v);
    v.gain.disconnect();
    delete a.voices[id];
  },
  spotless_audio_volume__deps: ['$SpotlessAudio'],
  spotless_audio_volume: function (id, volume) {
    var v = SpotlessAudio.voices[id];
    if (v) v.gain.gain.value = volume;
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
    if (!a.ctx) return;
    if (paused) a.ctx.suspend(); else a.ctx.resume();
  },
});
