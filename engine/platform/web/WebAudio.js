// The Web Audio side of WebAudioBackend (see WebAudioBackend.h): one AudioContext made on the first user
// gesture, a gain node each for effects and music, decoded buffers cached by file path.
mergeInto(LibraryManager.library, {
  $GMAudio: {
    ctx: null,
    effectsGain: null,
    musicGain: null,
    effectsVolume: 1,
    musicVolume: 1,
    buffers: {},   // path -> Promise of an AudioBuffer (null when it failed)
    decoded: {},   // path -> true once its decode succeeded
    ahead: [],     // paths to decode in idle time, one at a time, once the context exists
    aheadBusy: false,
    effects: {},   // id -> {source, requested}
    music: null,   // {path, loop, playing, paused, source, startedAt, offset, buffer}
    warned: false,
    hidden: false,      // the page is hidden: the context stays suspended
    allArrived: false,  // every package of the page is in the file system

    unlock: function() {
      if (GMAudio.ctx) {
        if (GMAudio.ctx.state === 'suspended' && !GMAudio.hidden) GMAudio.ctx.resume();
        return;
      }
      var Ctx = window.AudioContext || window.webkitAudioContext;
      if (!Ctx) return GMAudio.warn('this browser has no Web Audio');
      try {
        GMAudio.ctx = new Ctx();
      } catch (e) {
        return GMAudio.warn('no audio output: ' + e);
      }
      GMAudio.effectsGain = GMAudio.ctx.createGain();
      GMAudio.effectsGain.gain.value = GMAudio.effectsVolume;
      GMAudio.effectsGain.connect(GMAudio.ctx.destination);
      GMAudio.musicGain = GMAudio.ctx.createGain();
      GMAudio.musicGain.gain.value = GMAudio.musicVolume;
      GMAudio.musicGain.connect(GMAudio.ctx.destination);
      var m = GMAudio.music;
      if (m && m.playing && !m.paused) GMAudio.startMusic(m, m.offset || 0);
      GMAudio.nextAhead();
    },

    // Short sounds are decoded before their first play, each in an idle moment of its own, so the
    // frame that plays one never waits for its decode.
    decodeAhead: function(path) {
      if (GMAudio.buffers[path] || GMAudio.ahead.indexOf(path) >= 0) return;
      GMAudio.ahead.push(path);
      GMAudio.nextAhead();
    },
    nextAhead: function() {
      if (!GMAudio.ctx || GMAudio.aheadBusy || !GMAudio.ahead.length) return;
      GMAudio.aheadBusy = true;
      var step = function() {
        var path = GMAudio.ahead.shift();
        var decoding = GMAudio.buffers[path] || GMAudio.buffer(path);
        decoding.then(function() {
          GMAudio.aheadBusy = false;
          GMAudio.nextAhead();
        });
      };
      if (typeof requestIdleCallback === 'function') requestIdleCallback(step, {timeout: 1000});
      else setTimeout(step, 50);
    },

    warn: function(text) {
      if (GMAudio.warned) return;
      GMAudio.warned = true;
      console.warn('Audio: ' + text);
    },

    exists: function(path) {
      try {
        return FS.analyzePath(path).exists;
      } catch (e) {
        return false;
      }
    },

    // Files of a package still on its way (the music comes last) are read once it is in.
    arriving: function(path) {
      return !GMAudio.allArrived && !GMAudio.exists(path) && Module['gmFilesArrived'];
    },

    buffer: function(path) {
      if (!GMAudio.ctx) return null;
      var cached = GMAudio.buffers[path];
      if (cached) return cached;
      if (GMAudio.arriving(path)) {
        return (GMAudio.buffers[path] = Module['gmFilesArrived'].then(function() {
          delete GMAudio.buffers[path];
          return GMAudio.buffer(path);
        }));
      }
      var bytes;
      try {
        bytes = FS.readFile(path);
      } catch (e) {
        console.warn('Audio: cannot read "' + path + '"');
        return (GMAudio.buffers[path] = Promise.resolve(null));
      }
      var copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
      var p = new Promise(function(resolve) {
        GMAudio.ctx.decodeAudioData(copy, function(buf) {
          GMAudio.decoded[path] = true;
          resolve(buf);
        }, function() {
          console.warn('Audio: cannot decode "' + path + '"');
          resolve(null);
        });
      });
      return (GMAudio.buffers[path] = p);
    },

    playEffect: function(id, path, loop, pitch, pan, gain) {
      if (!GMAudio.exists(path) && !GMAudio.arriving(path)) return 0;
      if (!GMAudio.ctx) return 1;  // before the first gesture nothing may sound
      var entry = {source: null, requested: performance.now()};
      GMAudio.effects[id] = entry;
      GMAudio.buffer(path).then(function(buf) {
        if (GMAudio.effects[id] !== entry) return;  // stopped meanwhile
        // An effect that waited long for its decode belongs to a moment that has passed.
        if (!buf || performance.now() - entry.requested > 1000) {
          delete GMAudio.effects[id];
          return;
        }
        var ctx = GMAudio.ctx;
        var src = ctx.createBufferSource();
        src.buffer = buf;
        src.loop = loop;
        src.playbackRate.value = pitch > 0 ? pitch : 1;
        var g = ctx.createGain();
        g.gain.value = Math.max(0, Math.min(1, gain));
        src.connect(g);
        if (ctx.createStereoPanner && pan) {
          var p = ctx.createStereoPanner();
          p.pan.value = Math.max(-1, Math.min(1, pan));
          g.connect(p);
          p.connect(GMAudio.effectsGain);
        } else {
          g.connect(GMAudio.effectsGain);
        }
        src.onended = function() {
          if (GMAudio.effects[id] === entry) delete GMAudio.effects[id];
        };
        entry.source = src;
        src.start();
      });
      return 1;
    },

    stopEffect: function(id) {
      var e = GMAudio.effects[id];
      if (!e) return;
      delete GMAudio.effects[id];
      if (e.source) {
        try { e.source.stop(); } catch (err) {}
      }
    },

    startMusic: function(m, offset) {
      GMAudio.buffer(m.path).then(function(buf) {
        if (GMAudio.music !== m || !m.playing || m.paused || m.source) return;
        if (!buf) {
          m.playing = false;
          return;
        }
        var src = GMAudio.ctx.createBufferSource();
        src.buffer = buf;
        src.loop = m.loop;
        src.connect(GMAudio.musicGain);
        src.onended = function() {
          if (m.source === src && !m.loop) {
            m.source = null;
            m.playing = false;
          }
        };
        m.buffer = buf;
        m.source = src;
        m.startedAt = GMAudio.ctx.currentTime - offset;
        src.start(0, offset % buf.duration);
      });
    },

    // For the page's debug hook: the context's state, the files decoded so far, the music.
    describe: function() {
      var decoded = 0;
      Object.keys(GMAudio.buffers).forEach(function(p) { if (GMAudio.decoded[p]) decoded++; });
      var m = GMAudio.music;
      return {context: GMAudio.ctx ? GMAudio.ctx.state : 'none', decoded: decoded,
              music: m ? {path: m.path, playing: !!(m.playing && !m.paused), sounding: !!m.source} : null};
    },

    // A hidden page (or a stopped game) makes no sound; showing the page again brings it back.
    suspend: function() {
      GMAudio.hidden = true;
      if (GMAudio.ctx && GMAudio.ctx.state === 'running') GMAudio.ctx.suspend();
    },
    resume: function() {
      GMAudio.hidden = false;
      if (GMAudio.ctx && GMAudio.ctx.state === 'suspended') GMAudio.ctx.resume();
    },

    stopSource: function(m) {
      if (m && m.source) {
        var s = m.source;
        m.source = null;
        try { s.stop(); } catch (err) {}
      }
    },
  },
  $GMAudio__deps: ['$FS'],
  $GMAudio__postset: 'Module["gmAudioUnlock"] = function() { GMAudio.unlock(); };' +
      'Module["gmAudioState"] = function() { return GMAudio.describe(); };' +
      'Module["gmAudioSuspend"] = function() { GMAudio.suspend(); };' +
      'Module["gmAudioResume"] = function() { GMAudio.resume(); };' +
      'if (Module["gmFilesArrived"]) Module["gmFilesArrived"].then(function() { GMAudio.allArrived = true; });',

  gm_audio_play_effect__deps: ['$GMAudio'],
  gm_audio_play_effect: function(id, path, loop, pitch, pan, gain) {
    return GMAudio.playEffect(id, UTF8ToString(path), !!loop, pitch, pan, gain);
  },
  gm_audio_stop_effect__deps: ['$GMAudio'],
  gm_audio_stop_effect: function(id) {
    GMAudio.stopEffect(id);
  },
  gm_audio_stop_all_effects__deps: ['$GMAudio'],
  gm_audio_stop_all_effects: function() {
    Object.keys(GMAudio.effects).forEach(function(id) { GMAudio.stopEffect(id); });
  },
  gm_audio_preload__deps: ['$GMAudio'],
  gm_audio_preload: function(path) {
    GMAudio.decodeAhead(UTF8ToString(path));
  },
  gm_audio_unload__deps: ['$GMAudio'],
  gm_audio_unload: function(path) {
    delete GMAudio.buffers[UTF8ToString(path)];
  },
  gm_audio_play_music__deps: ['$GMAudio'],
  gm_audio_play_music: function(path, loop) {
    GMAudio.stopSource(GMAudio.music);
    var m = {path: UTF8ToString(path), loop: !!loop, playing: true, paused: false, source: null, offset: 0};
    GMAudio.music = m;
    if (GMAudio.ctx) GMAudio.startMusic(m, 0);
  },
  gm_audio_stop_music__deps: ['$GMAudio'],
  gm_audio_stop_music: function() {
    GMAudio.stopSource(GMAudio.music);
    GMAudio.music = null;
  },
  gm_audio_pause_music__deps: ['$GMAudio'],
  gm_audio_pause_music: function() {
    var m = GMAudio.music;
    if (!m || !m.playing || m.paused) return;
    if (m.source && m.buffer) m.offset = (GMAudio.ctx.currentTime - m.startedAt) % m.buffer.duration;
    m.paused = true;
    GMAudio.stopSource(m);
  },
  gm_audio_resume_music__deps: ['$GMAudio'],
  gm_audio_resume_music: function() {
    var m = GMAudio.music;
    if (!m || !m.playing || !m.paused) return;
    m.paused = false;
    if (GMAudio.ctx) GMAudio.startMusic(m, m.offset || 0);
  },
  gm_audio_music_playing__deps: ['$GMAudio'],
  gm_audio_music_playing: function() {
    var m = GMAudio.music;
    return m && m.playing && !m.paused ? 1 : 0;
  },
  gm_audio_set_effects_volume__deps: ['$GMAudio'],
  gm_audio_set_effects_volume: function(v) {
    GMAudio.effectsVolume = v;
    if (GMAudio.effectsGain) GMAudio.effectsGain.gain.value = v;
  },
  gm_audio_set_music_volume__deps: ['$GMAudio'],
  gm_audio_set_music_volume: function(v) {
    GMAudio.musicVolume = v;
    if (GMAudio.musicGain) GMAudio.musicGain.gain.value = v;
  },
});
