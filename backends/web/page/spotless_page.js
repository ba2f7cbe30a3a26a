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
  // The shell (spotless.data: a 4-byte length, that much JSON listing [path, offset, size], the
  // files), fetched while the game's code downloads and compiles; its progress shows, and a
  // dropped connection is retried (after 1, 2, 4... s, at most 15 s apart).
  var shellData = null;
  function writeShell(buffer) {
    var bytes = new Uint8Array(buffer);
    var n = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (bytes[3] << 24);
    var listing = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + n)));
    var body = bytes.subarray(4 + n);
    listing.forEach(function (f) {
      FS.mkdirTree(f[0].substring(0, f[0].lastIndexOf('/')));
      FS.writeFile(f[0], body.subarray(f[1], f[1] + f[2]));
    });
  }

  // ---- the levels' packs ------------------------------------------------------------------------
  // packs.json: scene -> {url, bytes, files: [[path, offset, size]]}. A level's pack is fetched
  // when the game first asks for the level (the game waits meanwhile, with the progress bar), and
  // the level after the one fetched is fetched next in the background, so the next level a player
  // reaches is usually there already. A script or a scene given in the address (tests, links)
  // gets every pack before the game starts, so it plays as on the desktop.
  var packList = fetchJson('packs.json');
  var packs = {};  // scene -> {state: 'loading' | 'ready', loaded, bytes}
  var levelOrder = [];
  var asked = null;  // the scene the game waits for
  function fetchJson(url) {
    return fetchBytes(url, null, 0).then(function (b) { return JSON.parse(new TextDecoder().decode(b)); });
  }
  function fetchBytes(url, onProgress, attempt) {
    return new Promise(function (resolve, reject) {
      var xhr = new XMLHttpRequest();
      xhr.open('GET', url, true);
      xhr.responseType = 'arraybuffer';
      if (onProgress) xhr.onprogress = function (e) { onProgress(e.loaded, e.lengthComputable ? e.total : 0); };
      xhr.onload = function () {
        if (xhr.status === 200 && xhr.response) resolve(xhr.response);
        else reject(new Error('the server answered ' + xhr.status));
      };
      xhr.onerror = function () { reject(new Error('no connection')); };
      xhr.send(null);
    }).catch(function (err) {
      var wait = Math.min(15, Math.pow(2, attempt));
      say('Download failed (' + err.message + '); trying again in ' + wait + ' s…');
      console.warn('spotless: ' + url + ': ' + err.message + '; retrying in ' + wait + ' s');
      return new Promise(function (r) { setTimeout(r, wait * 1000); }).then(function () {
        say(null);
        return fetchBytes(url, onProgress, attempt + 1);
      });
    });
  }
  // A line over the game (made again when the loading line is gone).
  function say(text) {
    if (!status || !status.isConnected) {
      if (text === null) return;
      status = document.createElement('div');
      status.id = 'status';
      document.body.appendChild(status);
    }
    if (text === null) status.hidden = true;
    else { status.hidden = false; status.textContent = text; }
  }
  function showPackProgress() {
    var p = asked && packs[asked];
    if (!p || p.state === 'ready') {
      if (bar) bar.hidden = true;
      if (status && status.isConnected && asked === null) status.hidden = true;
      return;
    }
    if (!bar || !bar.isConnected) {
      bar = document.createElement('progress');
      bar.id = 'progress';
      document.body.appendChild(bar);
    }
    showProgress(p.loaded, p.bytes);
  }
  function loadPack(scene, list) {
    var entry = list.scenes[scene];
    if (!entry) return Promise.resolve();
    if (packs[scene]) return packs[scene].promise;
    var p = packs[scene] = {state: 'loading', loaded: 0, bytes: entry.bytes};
    p.promise = fetchBytes(entry.url, function (loaded) { p.loaded = loaded; showPackProgress(); }, 0)
      .then(function (buffer) {
        var bytes = new Uint8Array(buffer);
        entry.files.forEach(function (f) {
          var path = f[0];
          FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
          FS.writeFile(path, bytes.subarray(f[1], f[1] + f[2]));
        });
        p.state = 'ready';
        Module.spotlessPacksArrived = (Module.spotlessPacksArrived || 0) + 1;
        kept.push(entry.url);
        keepForOffline();
        var wanted = asked === scene;
        if (wanted) { asked = null; say(null); }
        showPackProgress();
        if (wanted) prefetchAfter(scene, list);
      });
    return p.promise;
  }
  // The level after `scene` in the build's order (where its complete panel leads), unless there.
  function prefetchAfter(scene, list) {
    var next = levelOrder[levelOrder.indexOf(scene) + 1];
    if (next && !packs[next]) loadPack(next, list);
  }
  // Packs fetched before the service worker ran are handed to it to keep.
  var kept = [];
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || !navigator.serviceWorker.controller) return;
    navigator.serviceWorker.controller.postMessage({keep: kept.slice()});
  }
  var packIndex = null;
  packList.then(function (list) {
    packIndex = list;
    levelOrder = Object.keys(list.scenes);
  });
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
      addRunDependency('shell');
      shellData.then(function (buffer) { writeShell(buffer); removeRunDependency('shell'); });
      // Labels need the font before the first frame is drawn.
      addRunDependency('font');
      fontReady.then(function () { removeRunDependency('font'); });
      var query = new URLSearchParams(location.search);
      if (query.has('script') || query.has('scene')) {
        addRunDependency('packs');
        packList.then(function (list) {
          return Promise.all(Object.keys(list.scenes).map(function (s) { return loadPack(s, list); }));
        }).then(function () { removeRunDependency('packs'); });
      }
    }],
    setStatus: function (text) { if (status) status.textContent = text; },
    // Asked by the game before it loads a scene: true when the scene's files are in /assets;
    // else its pack is fetched (first) and the progress bar shows.
    spotlessPackReady: function (scene) {
      if (!packIndex || !packIndex.scenes[scene]) return true;
      var p = packs[scene];
      if (p && p.state === 'ready') return true;
      if (asked !== scene) {
        asked = scene;
        say('Loading the level…');
        loadPack(scene, packIndex);
        showPackProgress();
      }
      return false;
    },
    onRuntimeInitialized: function () {
      if (status) status.hidden = true;
      if (bar) bar.hidden = true;
      registerWorker();
      // After the first frame, in the background: the menu's and the map's packs (the first in the
      // build's order), then the first level's, a new player's next.
      var afterFirstFrame = function () {
        if (window.spotlessFirstFrameMs === undefined) { requestAnimationFrame(afterFirstFrame); return; }
        packList.then(function (list) {
          levelOrder.slice(0, 3).reduce(function (before, scene) {
            return before.then(function () { return loadPack(scene, list); });
          }, Promise.resolve());
        });
      };
      afterFirstFrame();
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
    navigator.serviceWorker.addEventListener('message', function (e) {
      if (e.data && typeof e.data.kept === 'number') Module.spotlessKeptOffline = e.data.kept;
    });
    navigator.serviceWorker.register('spotless_sw.js').then(function () {
      return navigator.serviceWorker.ready;
    }).then(function () {
      if (navigator.serviceWorker.controller) keepForOffline();
      else navigator.serviceWorker.addEventListener('controllerchange', keepForOffline);
    }).catch(function (err) {
      console.warn('spotless: offline play is not available: ' + err);
    });
  }
  shellData = fetchBytes('spotless.data', showProgress, 0);
  var code = document.createElement('script');
  code.src = 'spotless.js';
  document.body.appendChild(code);
})();
