// The page around the game: the Module object the generated loader reads, the loading line,
// the font labels are drawn in, and scripts a test hands over (window.spotlessScripts, name ->
// JSON text) written into /scripts before the game starts.
(function () {
  var status = document.getElementById('status');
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
    onRuntimeInitialized: function () {
      if (status) status.remove();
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
})();
