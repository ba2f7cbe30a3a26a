// The service worker: keeps the game's files so a player who visited once plays offline. Each
// build has its own cache (the build writes its id below); the shell is stored on install, every
// other file of the game as the page first fetches it, and older builds' caches are removed once
// this one takes over. Progress is not here: it lives in the page's IndexedDB store.
var BUILD = '__SPOTLESS_BUILD__';
var CACHE = 'spotless-' + BUILD;
var SHELL = __SPOTLESS_SHELL__;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // Fresh from the server: a copy in the browser's HTTP cache may be an older build's.
    return Promise.all(SHELL.map(function (url) {
      return fetch(new Request(url, {cache: 'no-cache'})).then(function (r) {
        if (!r.ok) throw new Error(url + ': ' + r.status);
        return cache.put(url, r);
      });
    }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('spotless-') === 0 && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

// The page hands over the packs it fetched before this worker took over.
self.addEventListener('message', function (event) {
  var urls = (event.data && event.data.keep) || [];
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return Promise.all(urls.map(function (url) {
      return cache.match(url).then(function (hit) { return hit || cache.add(url); });
    }));
  }).then(function () {
    // How many are kept now, for the page (and a test) to know.
    if (event.source) event.source.postMessage({kept: urls.length});
  }));
});

self.addEventListener('fetch', function (event) {
  var req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  // The page is one file whatever its query (?scene=, ?script=).
  var navigation = req.mode === 'navigate';
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(req, {ignoreSearch: navigation}).then(function (hit) {
      if (hit) return hit;
      return fetch(req).then(function (r) {
        if (r.ok && r.type === 'basic') cache.put(req, r.clone());
        return r;
      });
    });
  }));
});
