// The page's side of the game (linked before the program's own script): the saved game in IndexedDB, the
// content's place, the end of the game.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  // The store lives in /save, kept in IndexedDB: read back before the game starts.
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  ENV.BEAMDUO_PREFS = '/save/prefs.db';
  ENV.BEAMDUO_ASSETS = '/assets';
  addRunDependency('beamduo-save');
  FS.syncfs(true, function (err) {
    if (err) console.warn('beamduo: the saved game could not be read: ' + err);
    removeRunDependency('beamduo-save');
  });
});

// Writes the store to IndexedDB; one write at a time, and one more when asked again meanwhile.
(function () {
  let busy = false, again = false;
  Module.beamduoFlush = function () {
    if (busy) { again = true; return; }
    busy = true;
    FS.syncfs(false, function (err) {
      if (err) console.warn('beamduo: the game could not be saved: ' + err);
      busy = false;
      Module.beamduoFlushes = (Module.beamduoFlushes || 0) + 1;
      if (again) { again = false; Module.beamduoFlush(); }
    });
  };
  // A hidden page may be closed without another word: what the store holds goes now.
  document.addEventListener('visibilitychange', function () {
    if (document.hidden && Module.calledRun) Module.beamduoFlush();
  });
})();

Module.beamduoEnded = function (status) {
  if (status !== 0 && Module.beamduoFail)
    Module.beamduoFail('The game stopped (status ' + status + ').\n' + (Module.beamduoErrors || []).join('\n'));
};

// The content package failing to arrive ends up here.
Module.onAbort = Module.onAbort || function (what) { console.error('beamduo: ' + what); };
