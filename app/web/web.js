// The page's side of the browser build (linked with --pre-js): the data folder in IndexedDB, the page's
// visibility, audio unlocked by the first touch, full screen and the back gesture.
(function () {
  var DATA = '/data';

  // The data folder is IndexedDB's copy, read in before the game starts.
  Module.preRun = (Module.preRun || []).concat([function () {
    FS.mkdir(DATA);
    FS.mount(IDBFS, {}, DATA);
    addRunDependency('zoo-data');
    FS.syncfs(true, function (err) {
      if (err) console.error('zoo: the saved data could not be read: ' + err);
      removeRunDependency('zoo-data');
    });
  }]);

  // Written files go to IndexedDB after each flush (the game calls this), one copy at a time: a request
  // made while one runs makes one more run after it.
  var syncing = false, again = false;
  Module.zooSyncData = function () {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('zoo: the data could not be saved: ' + err);
      Module.zooSynced = (Module.zooSynced || 0) + 1;
      if (again) { again = false; Module.zooSyncData(); }
    });
  };
  // Whether a copy runs or waits: until it is done, a closed page may lose the last writes.
  Module.zooSyncPending = function () { return syncing || again; };

  Module.onRuntimeInitialized = function () {
    var status = document.getElementById('status');
    if (status) status.remove();
    var canvas = Module.canvas;

    // A hidden page gets no more frames, and may be closed without a word: everything is written and
    // copied to IndexedDB now.
    var hide = function () { if (Module._zoo_web_hidden) Module._zoo_web_hidden(); };
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') hide();
      else if (Module._zoo_web_shown) Module._zoo_web_shown();
    });
    window.addEventListener('pagehide', hide);

    // Browsers keep sound off until the player touches the page.
    var unlock = function () {
      var ctx = Module.SDL2 && Module.SDL2.audioContext;
      if (ctx && ctx.state !== 'running') ctx.resume();
    };
    ['pointerdown', 'touchstart', 'keydown'].forEach(function (type) {
      window.addEventListener(type, unlock, { capture: true, passive: true });
    });

    // Full screen on request, where the browser has it.
    var button = document.getElementById('fullscreen');
    var root = document.documentElement;
    if (button && (root.requestFullscreen || root.webkitRequestFullscreen)) {
      var update = function () {
        button.hidden = !!(document.fullscreenElement || document.webkitFullscreenElement);
      };
      button.addEventListener('click', function () {
        var request = root.requestFullscreen || root.webkitRequestFullscreen;
        var p = request.call(root);
        if (p && p.catch) p.catch(function () {});
        canvas.focus();
      });
      document.addEventListener('fullscreenchange', update);
      document.addEventListener('webkitfullscreenchange', update);
      update();
    }

    // The back gesture (or button) opens the pause menu, as Escape does, instead of leaving the game.
    history.pushState({ zoo: true }, '');
    window.addEventListener('popstate', function () {
      history.pushState({ zoo: true }, '');
      if (Module._zoo_web_back) Module._zoo_web_back();
    });
    canvas.focus();
  };
})();
