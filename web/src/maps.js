// The example maps, taken into the bundle when the page is built.
import defaults from '../../examples/maps/defaults.txt';
import mirrorMiddleC from '../../examples/maps/mirror-middle-c.txt';
import negativeHarmonyG from '../../examples/maps/negative-harmony-g.txt';
import dDorian from '../../examples/maps/d-dorian.txt';
import drumRemap from '../../examples/maps/drum-remap.txt';

export const exampleMaps = [
  { id: 'defaults', label: 'defaults.txt: the built-in map written out', text: defaults },
  { id: 'mirror-middle-c', label: 'mirror-middle-c.txt', text: mirrorMiddleC },
  { id: 'negative-harmony-g', label: 'negative-harmony-g.txt', text: negativeHarmonyG },
  { id: 'd-dorian', label: 'd-dorian.txt', text: dDorian },
  { id: 'drum-remap', label: 'drum-remap.txt', text: drumRemap },
];
