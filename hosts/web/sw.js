// The service worker of the browser version: after one visit the whole game plays without a network.
// It keeps this version's files (named after their content, so a name never changes meaning) in one
// cache named after the version; a new version fills its own cache, takes over, and deletes the old
// caches. The larger picture sets are not in the list: a device fetches only the set it uses, and the
// worker keeps what the page fetched (what the page asks it to keep, and whatever passes through it); a
// new version carries over the set files it shares with the old one, so an update never leaves a phone
// without its sharper pictures offline. The page itself is asked of the network first, so a new version
// shows as soon as it is there, and comes from the cache when the network is not.
'use strict';
const VERSION = '@VERSION@';
const CACHE = 'glyphmaze-' + VERSION;
const FILES = /*@PRECACHE@*/[];
// This version's picture-set files, kept only once the page fetches them.
const SETS = /*@SETS@*/[];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(['./'].concat(FILES)))
    .then(() => self.skipWaiting()));
});

// Copies the entries of cache `from` whose path is one of `paths` into this version's cache.
function carryOver(from, paths) {
  return Promise.all([caches.open(from), caches.open(CACHE)]).then(([old, mine]) => old.keys().then((requests) =>
    Promise.all(requests.filter((r) => paths.has(new URL(r.url).pathname)).map((r) =>
      old.match(r).then((got) => got && mine.put(r, got))))));
}

self.addEventListener('activate', (event) => {
  const sets = new Set(SETS.map((u) => new URL(u, self.location).pathname));
  event.waitUntil(caches.keys()
    .then((keys) => keys.filter((k) => k.startsWith('glyphmaze-') && k !== CACHE))
    .then((old) => Promise.all(old.map((k) => carryOver(k, sets))).then(() => Promise.all(old.map((k) => caches.delete(k)))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    // The page: the network's when it answers, else this version's (kept at install, with its files).
    event.respondWith(fetch(request).catch(() =>
      caches.match('./', {cacheName: CACHE}).then((kept) => kept || Response.error())));
    return;
  }
  // Named after their content: a kept copy is always right.
  event.respondWith(caches.match(request, {cacheName: CACHE}).then((kept) => kept || fetch(request).then((got) => {
    if (got.ok && got.status === 200) {
      const copy = got.clone();
      event.waitUntil(caches.open(CACHE).then((cache) => cache.put(request, copy)));
    }
    return got;
  })));
});

// Files the page fetched before this worker took over (a picture set on the first visit).
self.addEventListener('message', (event) => {
  const keep = event.data && Array.isArray(event.data.keep) ? event.data.keep : [];
  const mine = keep.filter((u) => typeof u === 'string' && new URL(u, self.location).origin === self.location.origin);
  // A file some cache already holds (an older worker's, before it is gone) is not fetched again.
  if (mine.length) event.waitUntil(caches.open(CACHE).then((cache) => Promise.all(mine.map((u) =>
    cache.match(u).then((own) => own || caches.match(u).then((any) => any ? cache.put(u, any) : cache.add(u)))))));
});
