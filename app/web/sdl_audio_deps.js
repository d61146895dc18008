// SDL's audio calls two of emscripten's JS helpers from inline JS, where the linker cannot see them:
// this library asks for them (app/web.cpp calls zoo_web_keep_sdl_helpers once, so that it is kept).
mergeInto(LibraryManager.library, {
  zoo_web_keep_sdl_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  zoo_web_keep_sdl_helpers: function () {},
});
