// Writes the colour scheme golden table that vondi_common/theme/color/tests read:
// every role of the tonal-spot scheme at contrast 0 (the 2021 colour rules), light and dark,
// for a fixed list of seeds, as computed by Material's own colour utilities.
import {writeFileSync, readFileSync} from 'node:fs';
import {fileURLToPath} from 'node:url';
import path from 'node:path';
import {Hct, SchemeTonalSpot} from '@material/material-color-utilities';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.join(here, '../../vondi_common/theme/color/tests/tonal_spot_goldens.tsv');
const pkg = JSON.parse(readFileSync(
    path.join(here, 'node_modules/@material/material-color-utilities/package.json'), 'utf8'));

const variant = 'tonalSpot';
const contrastLevel = 0;
const specVersion = '2021';

// Role names as the C++ ColorScheme spells them, with the utilities' getter where it differs.
const roles = [
  'primary', 'onPrimary', 'primaryContainer', 'onPrimaryContainer',
  'primaryFixed', 'primaryFixedDim', 'onPrimaryFixed', 'onPrimaryFixedVariant',
  'secondary', 'onSecondary', 'secondaryContainer', 'onSecondaryContainer',
  'secondaryFixed', 'secondaryFixedDim', 'onSecondaryFixed', 'onSecondaryFixedVariant',
  'tertiary', 'onTertiary', 'tertiaryContainer', 'onTertiaryContainer',
  'tertiaryFixed', 'tertiaryFixedDim', 'onTertiaryFixed', 'onTertiaryFixedVariant',
  'error', 'onError', 'errorContainer', 'onErrorContainer',
  'surface', 'onSurface', 'surfaceDim', 'surfaceBright',
  'surfaceContainerLowest', 'surfaceContainerLow', 'surfaceContainer', 'surfaceContainerHigh',
  'surfaceContainerHighest', 'onSurfaceVariant', 'outline', 'outlineVariant',
  'shadow', 'scrim', 'inverseSurface', 'onInverseSurface', 'inversePrimary', 'surfaceTint',
];
const getter = {onInverseSurface: 'inverseOnSurface'};

const seeds = [
  [0xFF39BF97, 'default'],
  // Accent quick picks.
  [0xFF009688, 'teal'], [0xFF2196F3, 'blue'], [0xFFFF9800, 'orange'], [0xFF9C27B0, 'purple'],
  [0xFF4CAF50, 'green'], [0xFFF44336, 'red'], [0xFF3F51B5, 'indigo'], [0xFFE91E63, 'pink'],
  // First colour of each gradient preset.
  [0xFFB794F4, 'vibrantMesh'], [0xFFFF1B6B, 'dreamyHorizon'], [0xFFFF6B6B, 'sunsetGlow'],
  [0xFF667EEA, 'oceanBreeze'], [0xFF38B2AC, 'forestDawn'], [0xFFFFB6D9, 'cottonCandy'],
  [0xFFFF4E50, 'fireAndIce'], [0xFF00F260, 'auroraBorealis'], [0xFF5B21B6, 'royalPurple'],
  [0xFFEC4899, 'cherryBlossom'], [0xFFED4264, 'peachy'], [0xFF2E3192, 'coolSky'],
  [0xFF348F50, 'emeraldWater'], [0xFF9D50BB, 'amethyst'], [0xFFEDE574, 'sunnyDays'],
  [0xFFD31027, 'raspberry'], [0xFF000000, 'mintChocolate'], [0xFFFF00CC, 'cosmicFusion'],
  [0xFFBDC581, 'lemonLime'],
  // Extremes: black, white, greys, pure primaries and secondaries.
  [0xFF000000, 'black'], [0xFFFFFFFF, 'white'], [0xFF0A0A0A, 'grey04'], [0xFF404040, 'grey25'],
  [0xFF808080, 'grey50'], [0xFFC0C0C0, 'grey75'], [0xFFF5F5F5, 'grey96'],
  [0xFFFF0000, 'pureRed'], [0xFF00FF00, 'pureGreen'], [0xFF0000FF, 'pureBlue'],
  [0xFFFFFF00, 'pureYellow'], [0xFF00FFFF, 'pureCyan'], [0xFFFF00FF, 'pureMagenta'],
];

// Fixed pseudo-random seeds (mulberry32 from a constant), so the table is reproducible.
let state = 0x51DE5EED;
function next() {
  state = (state + 0x6D2B79F5) >>> 0;
  let t = state;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return (t ^ (t >>> 14)) >>> 0;
}
for (let i = 0; i < 24; i++) seeds.push([(0xFF000000 | (next() & 0xFFFFFF)) >>> 0, `random${i}`]);

const hex = (argb) => '0x' + (argb >>> 0).toString(16).toUpperCase().padStart(8, '0');

const lines = [
  `# Tonal-spot colour scheme goldens written by tools/color_goldens/write_goldens.mjs`,
  `# with ${pkg.name} ${pkg.version} (${pkg.license}). Do not edit by hand.`,
  `variant\t${variant}`,
  `contrastLevel\t${contrastLevel}`,
  `specVersion\t${specVersion}`,
  ['seed', 'label', 'brightness', ...roles].join('\t'),
];
for (const [seed, label] of seeds) {
  for (const dark of [false, true]) {
    const scheme = new SchemeTonalSpot(Hct.fromInt(seed), dark, contrastLevel, specVersion);
    const values = roles.map((role) => hex(scheme[getter[role] ?? role]));
    lines.push([hex(seed), label, dark ? 'dark' : 'light', ...values].join('\t'));
  }
}
writeFileSync(out, lines.join('\n') + '\n');
console.log(`wrote ${seeds.length * 2} schemes to ${path.relative(process.cwd(), out)}`);
