// WebGL drawing for backends/web/src/renderer.cpp.
mergeInto(LibraryManager.library, {
  spotless_gl_clear: function (w, h) {
    var c = Module['canvas'];
    var gl = c.spotlessGl || (c.spotlessGl = c.getContext('webgl', {alpha: false, antialias: false, preserveDrawingBuffer: true}));
    gl.viewport(0, 0, w, h);
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
  },
});
