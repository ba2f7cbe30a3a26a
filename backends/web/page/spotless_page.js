// The page around the game: the Module object the generated loader reads, the download of the
// assets package with its progress bar (a failed download says so and tries again), the font
// labels are drawn in, the service worker that keeps the game for offline play, and scripts a
// test hands over (window.spotlessScripts, name -> JSON text) written into /scripts before the
// game starts.
(function () {
  var status = document.getElementById('status');
  var bar = document.getElementById('progress');
  function showProgress(loaded, total) {
    if (!bar) return;
    bar.hidden = false;
    if (total > 0) { bar.max = total; bar.value = loaded; } else bar.removeAttribute('value');
  }
  // The assets package, fetched here rather than by the generated loader so that its progress
  // shows and a dropped connection is retried (after 1, 2, 4... s, at most 15 s apart).
  var dataName = 'spotless.data';
  function fetchData(attempt) {
    return new Promise(function (resolve, reject) {
      var xhr = new XMLHttpRequest();
      xhr.open('GET', dataName, true);
      xhr.responseType = 'arraybuffer';
      xhr.onprogress = function (e) { showProgress(e.loaded, e.lengthComputable ? e.total : 0); };
      xhr.onload = function () {
        if (xhr.status === 200 && xhr.response) resolve(xhr.response);
        else reject(new Error('the server answered ' + xhr.status));
      };
      xhr.onerror = function () { reject(new Error('no connection')); };
      xhr.send(null);
    }).catch(function (err) {
      var wait = Math.min(15, Math.pow(2, attempt));
      if (status) status.textContent = 'Download failed (' + err.message + '); trying again in ' + wait + ' s…';
      console.warn('spotless: ' + dataName + ': ' + err.message + '; retrying in ' + wait + ' s');
      return new Promise(function (r) { setTimeout(r, wait * 1000); }).then(function () {
        if (status) status.textContent = 'Loading…';
        return fetchData(attempt + 1);
      });
    });
  }
  var data = null;
  var fontReady = (typeof FontFace !== 'undefined')
    ? new FontFace('SpotlessSans', 'url(DejaVuSans.ttf)').load().then(function (f) { document.fonts.add(f); }, function () {})
    : Promise.resolve();
  window.Module = {
    canvas: document.getElementById('canvas'),
    noInitialRun: false,
    preRun: [function () {
      var scripts = window.spotlessScripts || {};
      var names = Object.keys(scripts);
      if (names.length) {
        FS.mkdir('/scripts');
        names.forEach(function (n) { FS.writeFile('/scripts/' + n, scripts[n]); });
      }
      // Labels need the font before the first frame is drawn.
      addRunDependency('font');
      fontReady.then(function () { removeRunDependency('font'); });
    }],
    setStatus: function (text) { if (status) status.textContent = text; },
    getPreloadedPackage: function (name) { return name === dataName ? data : null; },
    onRuntimeInitialized: function () {
      if (status) status.remove();
      if (bar) bar.remove();
      registerWorker();
    },
    print: function (text) { console.log(text); },
    // The active scene's name, and where an object ('@id') is on the page (CSS pixels of the
    // viewport, for a click there), or null.
    spotlessScene: function () { return Module.UTF8ToString(Module._spotless_scene()); },
    spotlessLocate: function (id) {
      var out = Module._malloc(8);
      try {
        if (!Module.ccall('spotless_locate', 'number', ['string', 'number'], [id, out])) return null;
        var c = Module.canvas, r = c.getBoundingClientRect();
        var x = Module.HEAPF32[out >> 2], y = Module.HEAPF32[(out >> 2) + 1];
        return {x: r.left + x * r.width / c.width, y: r.top + y * r.height / c.height};
      } finally { Module._free(out); }
    },
    // The engine's warnings go to stderr as desktop consoles show them; only errors are errors.
    printErr: function (text) {
      (/^\[info\]/.test(text) ? console.info : /^\[warning\]/.test(text) ? console.warn : console.error)(text);
    },
  };
  // Kept for offline play once the game runs (not before: the first visit's downloads come first).
  function registerWorker() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('spotless_sw.js').catch(function (err) {
      console.warn('spotless: offline play is not available: ' + err);
    });
  }
  fetchData(0).then(function (buffer) {
    data = buffer;
    var s = document.createElement('script');
    s.src = 'spotless.js';
    document.body.appendChild(s);
  });
})();
