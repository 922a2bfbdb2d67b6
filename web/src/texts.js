// The page's words in English and Japanese. The job's own sentences (why a
// song could not be read, the line for a written song, a map's problems)
// come from the C++ module, in both languages; these are the page's. A
// browser that prefers Japanese gets Japanese; the language switch changes
// it and the choice is remembered.
const en = {
  title: 'NOTEFLIP: turn a MIDI song upside down',
  intro: 'Turns Standard MIDI Files upside down: high notes low, rising lines falling. Everything happens in this page; no file leaves your computer.',
  language: 'Language',
  songs: 'Songs',
  dropHere: 'Drop MIDI files here, or',
  choose: 'Choose MIDI files…',
  choices: 'Choices',
  tracks: 'Tracks to mirror',
  allTracks: 'All tracks (the whole song)',
  firstTrack: 'First track only',
  bends: 'Pitch bends',
  bendsMap: 'As the map says (else mirror)',
  bendsMirror: 'Mirror every bend',
  bendsFollow: 'Only on mirrored channels',
  bendsKeep: 'Keep them',
  mpe: 'MPE instruments',
  mpeAuto: 'As the song says (a zone plays as its master channel)',
  mpeOff: 'Off: each channel by its own map',
  mpeLower: 'Lower zone: channels 2-16 as channel 1',
  mpeUpper: 'Upper zone: channels 1-15 as channel 16',
  noteMap: 'Note map',
  builtInMap: 'built-in map',
  ownMap: 'my own map, written below',
  textMap: 'Text map',
  mapShows: 'What the map does, channel by channel:',
  playOn: 'Play on',
  synth: 'In-page synth',
  results: 'Before and after',
  loading: 'Loading…',
  ready: 'Ready: drop or choose MIDI files.',
  cannotStart: (message) => `The page could not start: ${message}`,
  zip: 'Download all as ZIP',
  zipMany: (n) => `Download all ${n} as ZIP`,
  clear: 'Remove all songs',
  remove: 'Remove',
  removeSong: (name) => `Remove ${name}`,
  download: (name) => `Download ${name}`,
  playBefore: 'Play before',
  playAfter: 'Play after',
  stop: 'Stop',
  startAt: 'Start at',
  zoom: 'Zoom',
  scroll: 'Scroll',
  before: 'Before',
  after: 'After',
  rollOf: (name, when) => `piano roll of ${name} ${when === 'before' ? 'before' : 'after'}; arrow keys go from note to note`,
  status: (songs, failed) => `${count(songs, 'song', 'songs')}${failed ? `, ${failed.toLocaleString('en-US')} could not be read` : ''}.`,
  noSongs: 'No songs.',
  remedy: '“All tracks” mirrors them',
  stale: 'The map has a problem (see the note map box): these results are from the last map that read.',
  mirroredOnly: 'The song\'s one track mirrored',
  mirroredAll: (n) => `All ${n} tracks mirrored`,
  mirroredFirst: (n) => `Track 1 mirrored (bright); ${n === 2 ? 'track 2' : `tracks 2-${n}`} left as they are (faint)`,
  drawn: (before, after) => `${count(before, 'note', 'notes')} before, ${after.toLocaleString('en-US')} after`,
  legend: (what, drawn, truncated) => `${what}. ${drawn}${truncated ? `; ${truncated}` : ''}.`,
  truncated: 'the song has more notes than are drawn',
  drums: 'drums (channel 10)',
  bar: 'bar',
  seconds: 's',
  noteAt: (name, channel, where) => `${name}, channel ${channel}, ${where}`,
  barBeat: (bar, beat) => `bar ${bar}:${beat}`,
  atSeconds: (s) => `${s.toFixed(2)} s`,
  problemAt: (line, column, text) => `line ${line}, column ${column}: ${text}`,
  andMore: (n) => `and ${n} more`,
  pause: 'Pause',
  resume: 'Resume',
  // The button's own words first, so that one who says them reaches it.
  playSong: (name, when) => `Play ${when === 'before' ? 'before' : 'after'}: ${name}`,
  middleC: (name) => `${name} is middle C.`,
  flipping: (n = 1) => (n > 1 ? `Flipping ${n.toLocaleString('en-US')} songs…` : 'Flipping…'),
  preparing: 'readying the song to play…',
  cannotPlay: (message) => `cannot play: ${message}`,
  warning: 'Warning: ',
};

const ja = {
  title: 'NOTEFLIP: MIDI の曲を上下反転',
  intro: 'Standard MIDI File を上下反転します。高い音は低く、上がる旋律は下がります。処理はすべてこのページの中で行われ、ファイルがコンピューターの外に出ることはありません。',
  language: '言語',
  songs: '曲',
  dropHere: 'ここに MIDI ファイルをドロップするか、',
  choose: 'MIDI ファイルを選ぶ…',
  choices: '設定',
  tracks: '反転するトラック',
  allTracks: 'すべてのトラック（曲全体）',
  firstTrack: '最初のトラックだけ',
  bends: 'ピッチベンド',
  bendsMap: 'マップの指定どおり（指定がなければ反転）',
  bendsMirror: 'すべて反転',
  bendsFollow: '反転するチャンネルだけ',
  bendsKeep: 'そのまま',
  mpe: 'MPE 楽器',
  mpeAuto: '曲の指定どおり（ゾーンはマスターチャンネルとして）',
  mpeOff: 'オフ（チャンネルごとのマップ）',
  mpeLower: 'ロワーゾーン（チャンネル 2〜16 を 1 として）',
  mpeUpper: 'アッパーゾーン（チャンネル 1〜15 を 16 として）',
  noteMap: 'ノートマップ',
  builtInMap: '組み込みのマップ',
  ownMap: '自分のマップ（下に書く）',
  textMap: 'テキストマップ',
  mapShows: 'チャンネルごとのマップの働き：',
  playOn: '再生先',
  synth: 'ページ内シンセ',
  results: '反転の前と後',
  loading: '読み込み中…',
  ready: '準備ができました。MIDI ファイルをドロップするか選んでください。',
  cannotStart: (message) => `ページを開始できませんでした：${message}`,
  zip: 'すべて ZIP でダウンロード',
  zipMany: (n) => `${n} 曲すべてを ZIP でダウンロード`,
  clear: 'すべての曲を外す',
  remove: '外す',
  removeSong: (name) => `${name} を外す`,
  download: (name) => `${name} をダウンロード`,
  playBefore: '反転前を再生',
  playAfter: '反転後を再生',
  stop: '停止',
  startAt: '再生開始位置',
  zoom: '拡大',
  scroll: 'スクロール',
  before: '反転前',
  after: '反転後',
  rollOf: (name, when) => `${name} の${when === 'before' ? '反転前' : '反転後'}のピアノロール。矢印キーでノートを移動`,
  status: (songs, failed) => `${songs.toLocaleString('ja-JP')} 曲${failed ? `、うち ${failed.toLocaleString('ja-JP')} 曲は読み込めませんでした` : ''}。`,
  noSongs: '曲はありません。',
  remedy: '「すべてのトラック」で反転できます',
  stale: 'マップに問題があります（ノートマップの欄を参照）。表示は、その前に読めたマップでの結果です。',
  mirroredOnly: '曲の 1 トラックを反転',
  mirroredAll: (n) => `全 ${n} トラックを反転`,
  mirroredFirst: (n) => `トラック 1 を反転（明るい色）、${n === 2 ? 'トラック 2' : `トラック 2-${n}`} はそのまま（薄い色）`,
  drawn: (before, after) => `ノート数：反転前 ${before.toLocaleString('ja-JP')}、反転後 ${after.toLocaleString('ja-JP')}`,
  legend: (what, drawn, truncated) => `${what}。${drawn}${truncated ? `（${truncated}）` : ''}。`,
  truncated: '描ききれないほどノートがあります',
  drums: 'ドラム（チャンネル 10）',
  bar: '小節',
  seconds: '秒',
  noteAt: (name, channel, where) => `${name}、チャンネル ${channel}、${where}`,
  barBeat: (bar, beat) => `${bar} 小節 ${beat} 拍`,
  atSeconds: (s) => `${s.toFixed(2)} 秒`,
  problemAt: (line, column, text) => `${line} 行 ${column} 列：${text}`,
  andMore: (n) => `ほか ${n} 件`,
  pause: '一時停止',
  resume: '再開',
  playSong: (name, when) => `${when === 'before' ? '反転前' : '反転後'}を再生：${name}`,
  middleC: (name) => `${name} が中央のドです。`,
  flipping: (n = 1) => (n > 1 ? `${n.toLocaleString('ja-JP')} 曲を反転中…` : '反転中…'),
  preparing: '再生の準備中…',
  cannotPlay: (message) => `再生できません：${message}`,
  warning: '警告：',
};

function count(n, one, many) {
  return `${n.toLocaleString('en-US')} ${n === 1 ? one : many}`;
}

export const languages = { en, ja };
let chosen = 'en';

/** The language a browser prefers among the page's, English otherwise. */
export function preferredLanguage(list = navigator.languages ?? [navigator.language]) {
  for (const tag of list) {
    const base = String(tag).toLowerCase().split('-')[0];
    if (base in languages) return base;
  }
  return 'en';
}

export function setLanguage(language) {
  chosen = language in languages ? language : 'en';
  document.documentElement.lang = chosen;
  document.title = t('title');
  for (const element of document.querySelectorAll('[data-t]')) element.textContent = t(element.dataset.t);
}

export function language() {
  return chosen;
}

/** The text for key in the chosen language; a function's text takes args. */
export function t(key, ...args) {
  const text = languages[chosen][key];
  return typeof text === 'function' ? text(...args) : text;
}
