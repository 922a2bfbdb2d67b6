// The page's choices, read from its controls and remembered in the browser
// (localStorage), so that a visitor comes back to them.
const $ = (selector) => document.querySelector(selector);
const STORE = 'noteflip.choices';

export function remembered() {
  try {
    return JSON.parse(localStorage.getItem(STORE)) ?? {};
  } catch {
    return {}; // storage refused (a private window) or spoilt: the defaults
  }
}

/** Keeps what the visitor chose (choice holds only that: a track choice,
 * the bends, the MPE choice, a map that reads, the language) with what was kept before, so
 * that what they never chose, such as the language, goes on following the
 * browser. */
export function remember(choice) {
  try {
    localStorage.setItem(STORE, JSON.stringify({ ...remembered(), ...choice }));
  } catch {
    // Not kept: the page works the same without.
  }
}

export function restoreChoices(kept) {
  for (const name of ['tracks', 'bends', 'mpe']) {
    const input = kept[name] !== undefined && $(`input[name=${name}][value="${CSS.escape(kept[name])}"]`);
    if (input) input.checked = true;
  }
}

// The flip's options; map is the map editor's current choice.
export function choices(map) {
  return {
    allTracks: $('input[name=tracks]:checked').value === 'all',
    bends: $('input[name=bends]:checked').value || undefined,
    mpe: $('input[name=mpe]:checked').value || undefined,
    map: map.map,
    mapName: 'map',
  };
}
