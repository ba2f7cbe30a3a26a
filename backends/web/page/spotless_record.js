// ?record=1: the session the game writes down (a scenario script, docs/scenario-format.md) is
// offered as a file: a small button in the corner saves it at any moment, and the page's
// window.spotlessRecording() answers its text (for a test, or a console).
(function () {
  if (new URLSearchParams(location.search).get('record') !== '1') return;
  window.spotlessRecording = function () {
    var M = window.Module;
    return M && M._spotless_recording ? M.UTF8ToString(M._spotless_recording()) : '';
  };
  function save() {
    var text = window.spotlessRecording();
    if (!text) return;
    var a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([text], {type: 'application/json'}));
    a.download = 'spotless-recording.json';
    document.body.appendChild(a);
    a.click();
    setTimeout(function () { URL.revokeObjectURL(a.href); a.remove(); }, 0);
  }
  function addButton() {
    var b = document.createElement('button');
    b.id = 'spotless-save-recording';
    b.type = 'button';
    b.textContent = '\u23fa Save recording';
    b.title = 'Save the session so far as a scenario script (replay: spotless --headless --script FILE)';
    b.style.cssText = 'position:fixed;top:8px;right:8px;z-index:10;font:12px sans-serif;padding:4px 8px;' +
      'opacity:0.75;border:1px solid #888;border-radius:4px;background:#222;color:#eee;cursor:pointer';
    // The button is the page's, not the game's: its presses never reach the canvas.
    ['pointerdown', 'pointerup', 'touchstart', 'mousedown'].forEach(function (t) {
      b.addEventListener(t, function (e) { e.stopPropagation(); });
    });
    b.addEventListener('click', save);
    document.body.appendChild(b);
  }
  if (document.body) addButton(); else document.addEventListener('DOMContentLoaded', addButton);
})();
