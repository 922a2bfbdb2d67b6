// The note map choice and the text map editor: problems at their line and
// column and the map's description, both as one types.
import { exampleMaps } from './maps.js';

const BUILT_IN = 'built-in';
const OWN = 'own';

// kept: the choice remembered from an earlier visit ({ map, mapText });
// t: the page's texts; language: the page's language, which the job's
// problems are told in.
export function setUpMapEditor(core, { select, editor, problems, description, onChange, kept = {}, t, language }) {
  for (const m of exampleMaps) select.add(new Option(m.label, m.id));
  const own = new Option(t('ownMap'), OWN);
  own.dataset.t = 'ownMap';
  select.add(own);
  editor.value = exampleMaps[0].text;
  // A map of one's own comes back only if it reads: one kept broken (by an
  // older page) would start the visit with nothing to download.
  const ownReads = kept.map === OWN && typeof kept.mapText === 'string' && core.checkMap(kept.mapText, 'map').ok;
  if ([...select.options].some((o) => o.value === kept.map) && (kept.map !== OWN || ownReads)) {
    select.value = kept.map;
    const chosen = exampleMaps.find((m) => m.id === kept.map);
    editor.value = chosen ? chosen.text : kept.mapText;
  }

  function current() {
    if (select.value === BUILT_IN) return { map: undefined, ok: true };
    return { map: editor.value, ok: check().ok };
  }

  function check() {
    const result = core.checkMap(editor.value, 'map');
    // The text of a map not in use has no problems to show.
    const shown = select.value === BUILT_IN ? [] : result.problems;
    problems.replaceChildren(...shown.map((p) => {
      const item = document.createElement('li');
      const reason = p.reason[language()] ?? p.text;
      item.textContent = p.line > 0 ? t('problemAt', p.line, p.column, reason) : reason;
      item.dataset.line = String(p.line);
      return item;
    }));
    if (shown.length > 0 && result.count > result.problems.length) {
      const more = document.createElement('li');
      more.textContent = t('andMore', result.count - result.problems.length);
      problems.append(more);
    }
    problems.hidden = shown.length === 0;
    editor.setAttribute('aria-invalid', String(select.value !== BUILT_IN && !result.ok));
    // The built-in map is what an empty text map leaves.
    description.textContent = select.value === BUILT_IN ? core.showMap('') : result.description;
    return result;
  }

  select.addEventListener('change', () => {
    const chosen = exampleMaps.find((m) => m.id === select.value);
    if (chosen) editor.value = chosen.text;
    editor.disabled = select.value === BUILT_IN;
    check();
    onChange();
  });
  let pending = 0;
  editor.addEventListener('input', () => {
    if (select.value !== OWN) select.value = OWN;
    check();
    // Flipping again waits for a pause in the typing; the problems do not.
    clearTimeout(pending);
    pending = setTimeout(onChange, 150);
  });
  editor.disabled = select.value === BUILT_IN;
  check();
  current.recheck = check; // the problems again in a new language
  return current;
}
