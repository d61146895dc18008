// `zoo` under node sees the environment of its process (ZOO_ASSETS, TZ, TMPDIR, ...), as the desktop
// executable does; emscripten's own default environment would hide it.
Module['preRun'] = (Module['preRun'] || []).concat([function () { Object.assign(ENV, process.env); }]);
