// The page side of the web host (WebHost.cpp), run inside the module before the game starts: the
// persistent folder, the canvas layout and presentation, the later packages, input (pointers, wheel,
// Escape and the history's Back), and the `glyphmaze` debug hook that tests and curious players can use
// from the console. The loader in index.html has fetched the program and the start package.
(function() {
  var canvas = document.getElementById('screen');
  var loading = document.getElementById('loading');
  var waitNote = document.getElementById('wait');
  // Made on the first software frame: a canvas with a 2D context can no longer give WebGL one.
  var ctx2d = null;
  var launched = false, presented = false;
  // Frames wider than this only cost drawing time: past it the frame keeps its shape at this width.
  var kMaxFrameWidth = 1440;
  var frameW = 720, frameH = 1280;

  Module['print'] = function(text) { console.debug(text); };
  Module['printErr'] = function(text) { console.warn(text); };
  Module['onAbort'] = function(what) {
    // What the game stored before it stopped is in the in-memory files: it goes to the browser's storage.
    if (Module['gmStoreFlush']) Module['gmStoreFlush']();
    if (Module['gmAudioSuspend']) Module['gmAudioSuspend']();
    if (Module['gmProblem']) Module['gmProblem']('Glyphmaze stopped (' + what + '). Reload the page to play again.');
    if (loading) loading.className = 'bg';
  };

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function() {
    // The writable folder lives on IndexedDB; it is loaded before main() runs.
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    addRunDependency('gm-store');
    FS.syncfs(true, function(err) {
      if (err) console.warn('UserDefault: the browser storage cannot be read (' + err + '); progress lasts this visit only');
      restoreUnsynced();
      removeRunDependency('gm-store');
    });
    // The start package, still arriving while the program compiled.
    addRunDependency('gm-start');
    Module['gmStart'].then(function(start) {
      Module['buffers']['start.data'] = start.data;
      Module['gmRunScript'](start.loader);
      // The package's loader queued its work for a start that has begun already: run it now.
      var queued = (Module['preRun'] || []).splice(0);
      queued.forEach(function(f) { f(); });
      // The pictures the loading screen showed, handed to the game instead of being fetched twice.
      Object.keys(start.pageFiles).forEach(function(path) {
        FS.mkdirTree(path.replace(/\/[^/]*$/, ''));
        FS.writeFile(path, new Uint8Array(start.pageFiles[path]));
      });
      encodeTexts();
      times.unpacked = performance.now();
      removeRunDependency('gm-start');
    });
  });

  // Store files whose sync to IndexedDB could not finish before the page went away wait in localStorage
  // (written at once, unlike IndexedDB) and are put back at the next start when newer than the synced
  // ones; they go from there once a later sync covered every write.
  var kUnsynced = 'glyphmaze-unsynced-files', unsyncedKept = false;
  function bytesText(bytes) {
    var parts = [];
    for (var i = 0; i < bytes.length; i += 0x8000) parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000)));
    return btoa(parts.join(''));
  }
  Module['gmStoreKeepUnsynced'] = function(paths) {
    var files = {};
    try {
      paths.forEach(function(path) {
        if (FS.analyzePath(path).exists) files[path] = {stamp: FS.stat(path).mtime.getTime(), data: bytesText(FS.readFile(path))};
      });
      localStorage.setItem(kUnsynced, JSON.stringify(files));
      unsyncedKept = true;
    } catch (e) {
      console.warn('UserDefault: the progress could not be kept for the next visit (' + e + ')');
    }
  };
  Module['gmStoreAllSynced'] = function() {
    if (!unsyncedKept) return;
    unsyncedKept = false;
    try { localStorage.removeItem(kUnsynced); } catch (e) {}
  };
  function restoreUnsynced() {
    var text = null;
    try { text = localStorage.getItem(kUnsynced); } catch (e) {}
    if (!text) return;
    unsyncedKept = true;
    try {
      var files = JSON.parse(text);
      Object.keys(files).forEach(function(path) {
        var f = files[path];
        var synced = FS.analyzePath(path).exists ? FS.stat(path).mtime.getTime() : -Infinity;
        if (f.stamp <= synced) return;
        var raw = atob(f.data), bytes = new Uint8Array(raw.length);
        for (var i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
        FS.writeFile(path, bytes);
        FS.utime(path, f.stamp, f.stamp);
      });
    } catch (e) {
      console.warn('UserDefault: the progress kept from the last visit is unreadable (' + e + ')');
    }
  }

  // Text files that came decoded go back to what the game reads: one base64 string.
  function encodeTexts() {
    (Module['encoded'] || []).forEach(function(path) {
      var from = Module['base64Dir'] + path.replace(/^\/res/, '');
      var bytes;
      try { bytes = FS.readFile(from); } catch (e) { return; }  // in a later package
      FS.writeFile(path, bytesText(bytes));
      FS.unlink(from);
    });
  }

  // The canvas fills the page; its frame has one pixel per device pixel up to kMaxFrameWidth.
  function layout() {
    var r = canvas.getBoundingClientRect();
    var dpr = window.devicePixelRatio || 1;
    var w = Math.max(1, r.width * dpr), h = Math.max(1, r.height * dpr);
    var k = Math.min(1, kMaxFrameWidth / w, 4096 / h);
    frameW = Math.max(1, Math.round(w * k));
    frameH = Math.max(1, Math.round(h * k));
  }

  var presents = 0;
  var times = {};  // performance.now() of the first frame, the home screen, each later package
  // Rows y0 … y1 of the frame changed (a resized canvas lost its picture: the host sends all rows then).
  Module['gmPresent'] = function(pixels, w, h, y0, y1) {
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    if (!ctx2d) ctx2d = canvas.getContext('2d', {alpha: false});
    // A view of the frame buffer; the changed rows are copied here.
    ctx2d.putImageData(new ImageData(pixels, w, h), 0, 0, 0, y0, w, y1 - y0);
    Module['gmPresented']();
  };
  // A frame reached the canvas (put there by gmPresent, or drawn by WebGL).
  Module['gmPresented'] = function() {
    ++presents;
    if (!presented) {
      presented = true;
      times.firstFrame = performance.now();
      loading.className = 'bg gone';
      setTimeout(function() { loading.style.display = 'none'; }, 400);
    }
  };

  Module['gmPrepare'] = function() {
    times.main = performance.now();
    Module['gmFontPreload']('/res', function() {
      times.launch = performance.now();
      layout();
      launched = true;
      Module['_gm_launch'](frameW, frameH);
    });
  };

  // --- the later packages: the rest of the pictures and effects, then the music, once the home screen
  // shows (so they never slow it down); then the service worker, which finds them in the HTTP cache.
  var packages = {rest: 'waiting', music: 'waiting'};
  var restReady = false, queued = [];
  var arrived = {};
  Module['gmFilesArrived'] = new Promise(function(resolve) { arrived.resolve = resolve; });
  function loadPackage(name) {
    packages[name] = 'loading';
    var none = function() {};
    return Promise.all([Module['gmFetch'](name + '.data', none), Module['gmFetch'](name + '.js', none)]).then(function(got) {
      Module['buffers'][name + '.data'] = got[0];
      Module['gmRunScript'](new TextDecoder().decode(got[1]));  // the runtime runs: the files appear now
      if (name === 'rest') swapInPictures();
      encodeTexts();
      packages[name] = 'loaded';
      times[name] = performance.now();
    }).catch(function(e) {
      packages[name] = 'failed';
      console.warn('Web: the ' + name + ' package did not load (' + e + '); some pictures or sounds are missing');
    });
  }
  // The sheets that started as blank stand-ins: their pictures move into place and the game reads them
  // again into the textures it already shows.
  function swapInPictures() {
    (Module['swapped'] || []).forEach(function(entry) {
      var path = entry.path, from = Module['swapDir'] + path.replace(/^\/res/, '');
      try {
        FS.unlink(path);
        FS.rename(from, path);
      } catch (e) {
        return console.warn('Web: cannot put ' + path + ' in place (' + e + ')');
      }
      Module['ccall']('gm_reload_texture', null, ['string'], [path]);
    });
  }
  function releaseInput() {
    restReady = true;
    waitNote.style.display = 'none';
    var q = queued;
    queued = [];
    q.forEach(function(f) { f(); });
  }
  // The larger picture set the frame asks for (2x, 3x), fetched after the rest and before the music: the
  // game starts with the 1x set and moves its textures to the larger one in place when it arrived. Only
  // the set in use is fetched; a window grown past it later fetches the larger one.
  var pictureSet = 1, setsFetched = [], setsOpen = false;
  function loadPictureSet() {
    if (!setsOpen) return Promise.resolve();
    var want = Module['_gm_picture_set_wanted']();
    var name = 'set' + want;
    if (want <= pictureSet || !Module['files'][name + '.data'] || packages[name]) return Promise.resolve();
    return loadPackage(name).then(function() {
      if (packages[name] !== 'loaded') return;
      setsFetched.push(name);
      pictureSet = Math.max(pictureSet, want);
      Module['_gm_picture_set_arrived'](pictureSet);
      keepPictureSets();
    });
  }
  // The service worker keeps what the page fetched before it took over (its first visit).
  function keepPictureSets() {
    if (!('serviceWorker' in navigator) || !navigator.serviceWorker.controller) return;
    var urls = [], files = Module['files'];
    setsFetched.forEach(function(name) { urls.push(files[name + '.data'].url, files[name + '.js'].url); });
    if (urls.length) navigator.serviceWorker.controller.postMessage({keep: urls});
  }
  Module['gmHomeShown'] = function() {
    times.home = performance.now();
    loadPackage('rest').then(function() {
      if (packages.rest === 'loaded') Module['_gm_effects_arrived']();
      releaseInput();
      setsOpen = true;
      return loadPictureSet();
    }).then(function() {
      return loadPackage('music');
    }).then(function() {
      arrived.resolve();
      Module['_gm_files_arrived']();
      registerWorker();
    });
  };
  function registerWorker() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('sw.js').then(function() {
      return navigator.serviceWorker.ready;
    }).then(function() {
      // A new worker taking over (first visit or a new version) is told again: an old one's cache goes.
      navigator.serviceWorker.addEventListener('controllerchange', keepPictureSets);
      if (navigator.serviceWorker.controller) keepPictureSets();
    }).catch(function(e) {
      console.warn('Web: no offline play (' + e + ')');
    });
  }
  // Input before the rest of the pictures waits for them (a tap on Play needs the board's).
  function whenReady(f) {
    if (restReady) return f();
    queued.push(f);
    waitNote.style.display = 'block';
  }

  // --- input: pointers (mouse, pen, touch) become the engine's touches.
  function toFrame(clientX, clientY) {
    var r = canvas.getBoundingClientRect();
    return [(clientX - r.left) * canvas.width / r.width, (clientY - r.top) * canvas.height / r.height];
  }

  function gesture() {
    if (Module['gmAudioUnlock']) Module['gmAudioUnlock']();
    guardHistory();
  }

  var touchIds = {};  // browser pointer id -> small engine touch id
  function touchId(pointerId) {
    if (pointerId in touchIds) return touchIds[pointerId];
    var used = {};
    for (var k in touchIds) used[touchIds[k]] = true;
    var id = 0;
    while (used[id]) id++;
    return (touchIds[pointerId] = id);
  }

  function send(phase, pointerId, clientX, clientY) {
    if (!launched) return;
    var p = toFrame(clientX, clientY);
    var id = touchId(pointerId);
    if (phase >= 2) delete touchIds[pointerId];
    whenReady(function() { Module['_gm_touch'](phase, id, p[0], p[1]); });
  }

  if (window.PointerEvent) {
    canvas.addEventListener('pointerdown', function(e) {
      gesture();
      if (e.pointerType === 'mouse' && e.button !== 0) return;
      if (e.pointerId in touchIds) return;
      try { canvas.setPointerCapture(e.pointerId); } catch (err) {}
      send(0, e.pointerId, e.clientX, e.clientY);
      e.preventDefault();
    });
    canvas.addEventListener('pointermove', function(e) {
      if (e.pointerId in touchIds) send(1, e.pointerId, e.clientX, e.clientY);
    });
    canvas.addEventListener('pointerup', function(e) {
      if (e.pointerId in touchIds) send(2, e.pointerId, e.clientX, e.clientY);
    });
    canvas.addEventListener('pointercancel', function(e) {
      if (e.pointerId in touchIds) send(3, e.pointerId, e.clientX, e.clientY);
    });
  } else {
    // Browsers without pointer events: touch events, and the mouse as touch "mouse".
    var touches = function(phase) {
      return function(e) {
        if (phase === 0) gesture();
        for (var i = 0; i < e.changedTouches.length; i++) {
          var t = e.changedTouches[i];
          if (phase === 0 || ('t' + t.identifier) in touchIds) send(phase, 't' + t.identifier, t.clientX, t.clientY);
        }
        e.preventDefault();
      };
    };
    canvas.addEventListener('touchstart', touches(0), {passive: false});
    canvas.addEventListener('touchmove', touches(1), {passive: false});
    canvas.addEventListener('touchend', touches(2), {passive: false});
    canvas.addEventListener('touchcancel', touches(3), {passive: false});
    canvas.addEventListener('mousedown', function(e) { gesture(); if (e.button === 0) send(0, 'mouse', e.clientX, e.clientY); });
    window.addEventListener('mousemove', function(e) { if ('mouse' in touchIds) send(1, 'mouse', e.clientX, e.clientY); });
    window.addEventListener('mouseup', function(e) { if ('mouse' in touchIds) send(2, 'mouse', e.clientX, e.clientY); });
  }
  canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });

  // The wheel scrolls the list under the pointer; lines and pages become pixels as a browser scrolls them.
  canvas.addEventListener('wheel', function(e) {
    e.preventDefault();
    if (!launched) return;
    var r = canvas.getBoundingClientRect();
    var unit = e.deltaMode === 1 ? 40 : e.deltaMode === 2 ? r.height * 0.9 : 1;
    var sx = canvas.width / r.width, sy = canvas.height / r.height;
    var p = toFrame(e.clientX, e.clientY), dx = e.deltaX * unit * sx, dy = e.deltaY * unit * sy;
    whenReady(function() { Module['_gm_wheel'](p[0], p[1], dx, dy); });
  }, {passive: false});

  // --- Back. Escape and the browser's (or phone's) Back are the game's Back key. For the history's
  // Back the page keeps one entry of its own above its first: Back returns to the first entry, the game
  // hears Back, and the entry is put back unless the game had nothing left to go back from (the bare
  // home screen, where it asks to end): then the next Back leaves the page, as leaving an app would. A
  // page cannot quit, so the game's end request itself changes nothing. Browsers skip entries a page
  // added before the user touched it, so the entry is added on the first gesture.
  var guarded = false, historyBack = false;
  var backs = [];  // per Back handled: whether the game asked to end (for the debug hook)
  function guardHistory() {
    if (guarded || !launched) return;
    guarded = true;
    if (!history.state || history.state.glyphmaze !== 'base') history.replaceState({glyphmaze: 'base'}, '');
    history.pushState({glyphmaze: 'top'}, '');
  }
  function pressBack() {
    whenReady(function() {
      Module['_gm_key_back'](1);
      Module['_gm_key_back'](0);
    });
  }
  window.addEventListener('popstate', function(e) {
    if (!launched || !guarded || (e.state && e.state.glyphmaze === 'top')) return;
    guarded = false;
    historyBack = true;
    pressBack();
  });
  Module['gmBackDone'] = function(ended) {
    backs.push({ended: !!ended, fromHistory: historyBack});
    if (historyBack) {
      historyBack = false;
      if (!ended) guardHistory();
    }
  };

  // Typing keys: letters, Backspace, Tab and Enter, as character codes; shortcuts keep their meaning.
  function typingCode(e) {
    if (e.ctrlKey || e.altKey || e.metaKey) return 0;
    if (e.key.length === 1 && /[a-zA-Z]/.test(e.key)) return e.key.charCodeAt(0);
    return {Backspace: 8, Tab: 9, Enter: 13}[e.key] || 0;
  }
  window.addEventListener('keydown', function(e) {
    gesture();
    if (!launched) return;
    if (e.key === 'Escape') {
      e.preventDefault();
      if (!e.repeat) whenReady(function() { Module['_gm_key_back'](1); });
      return;
    }
    var code = typingCode(e);
    if (!code) return;
    e.preventDefault();  // Tab would leave the page's canvas, Backspace may leave the page
    if (!e.repeat) whenReady(function() { Module['_gm_key'](code, 1); });
  });
  window.addEventListener('keyup', function(e) {
    if (!launched) return;
    if (e.key === 'Escape') {
      whenReady(function() { Module['_gm_key_back'](0); });
      return;
    }
    var code = typingCode(e);
    if (code) whenReady(function() { Module['_gm_key'](code, 0); });
  });

  window.addEventListener('resize', function() {
    if (!launched) return;
    layout();
    Module['_gm_resize'](frameW, frameH);
    loadPictureSet();
  });
  // A hidden tab draws nothing and sounds nothing, and its stored progress goes to the browser's
  // storage now: a hidden page may be closed without another event.
  document.addEventListener('visibilitychange', function() {
    if (!launched) return;
    if (document.hidden) {
      if (Module['gmStoreFlush']) Module['gmStoreFlush']();
      if (Module['gmAudioSuspend']) Module['gmAudioSuspend']();
    } else {
      if (Module['gmStoreShown']) Module['gmStoreShown']();
      if (Module['gmAudioResume']) Module['gmAudioResume']();
    }
    Module['_gm_visible'](document.hidden ? 0 : 1);
  });
  // Store syncs wait for idle time; one still waiting when the page goes away starts at once.
  window.addEventListener('pagehide', function() {
    if (Module['gmStoreFlush']) Module['gmStoreFlush']();
  });

  // --- the debug hook: the game's state with positions in page (client) coordinates.
  window.glyphmaze = {
    state: function() {
      if (!launched) return {running: false};
      var s = JSON.parse(UTF8ToString(Module['_gm_debug_state']()));
      var r = canvas.getBoundingClientRect();
      s.canvas = {x: r.left, y: r.top, width: r.width, height: r.height};
      function page(p) { return p && {x: r.left + p[0] * r.width / canvas.width, y: r.top + p[1] * r.height / canvas.height}; }
      if (s.playNow) s.playNow = page(s.playNow);
      if (s.tapToContinue) s.tapToContinue = page(s.tapToContinue);
      if (s.swipe) s.swipe = s.swipe.map(page);
      return s;
    },
    // Where the shown node with this image (file or frame name suffix) or text is, or null.
    find: function(what) {
      if (!launched) return null;
      var text = UTF8ToString(Module['ccall']('gm_debug_find', 'number', ['string'], [what]));
      if (!text) return null;
      var p = JSON.parse(text), r = canvas.getBoundingClientRect();
      return {x: r.left + p[0] * r.width / canvas.width, y: r.top + p[1] * r.height / canvas.height};
    },
    // Stops the game's time (true) or lets it run again (false); the canvas keeps its picture.
    freeze: function(on) { if (launched) Module['_gm_debug_freeze'](on ? 1 : 0); },
    // The scene as it stands drawn by the software renderer, as a PNG data URL (for comparing with
    // what WebGL put on the canvas); null before the game runs.
    softwareFrame: function() {
      var ptr = launched ? Module['_gm_debug_software_frame']() : 0;
      if (!ptr) return null;
      var w = canvas.width, h = canvas.height;
      var out = document.createElement('canvas');
      out.width = w;
      out.height = h;
      // The frame is opaque, so its premultiplied pixels are its straight ones.
      out.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, w * h * 4).slice(), w, h), 0, 0);
      return out.toDataURL('image/png');
    },
    // The running scene's node tree (as the desktop host's --dump writes it).
    dump: function() { return launched ? JSON.parse(UTF8ToString(Module['_gm_debug_dump']())) : null; },
    // True when every write to the store has reached the browser's storage.
    storeSynced: function() {
      var st = Module['gmStoreSync'];
      return !st || (st.synced === st.writes && !st.busy);
    },
    downloads: function() { return Module['gmDownloads'].slice(); },
    audio: function() { return Module['gmAudioState'] ? Module['gmAudioState']() : null; },
    // Frames the game put on the canvas (one a frame while anything changes, none while all is still).
    presents: function() { return presents; },
    // Each Back the game handled: {ended: it asked to end, fromHistory: it was the browser's Back}.
    backs: function() { return backs.slice(); },
    // What each frame cost since the last call: {frame: [ms…], present: [ms of putting it on the canvas…]}.
    frames: function() { return launched ? JSON.parse(UTF8ToString(Module['_gm_debug_frames']())) : {frame: [], present: []}; },
    // When (performance.now()) the start package was in, the first frame, the home screen and each
    // later package showed up.
    times: function() {
      var t = JSON.parse(JSON.stringify(times));
      t.downloaded = Module['gmDownloaded'];
      return t;
    },
    // The later packages: "waiting", "loading", "loaded" or "failed"; a picture set's ("set2", "set3")
    // only once the page asked for it.
    packages: function() { return JSON.parse(JSON.stringify(packages)); },
    version: Module['version'],
  };

  Module['gmDownloads'] = [];
  Module['gmOfferDownload'] = function(path, name) {
    var bytes;
    try { bytes = FS.readFile(path); } catch (e) { return console.warn('Web: no file ' + path + ' to download'); }
    var url = URL.createObjectURL(new Blob([bytes], {type: /\.png$/i.test(name) ? 'image/png' : 'application/octet-stream'}));
    var a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    Module['gmDownloads'].push(name);
    setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
  };
})();
