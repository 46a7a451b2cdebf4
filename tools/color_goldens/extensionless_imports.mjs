// The package's 0.4.0 build imports a few of its own modules without the ".js"
// extension, which Node's ES module resolver refuses. Retry such relative
// imports with the extension instead of patching the installed package.
import {register} from 'node:module';

register('data:text/javascript,' + encodeURIComponent(`
export async function resolve(specifier, context, nextResolve) {
  try {
    return await nextResolve(specifier, context);
  } catch (error) {
    if (error?.code === 'ERR_MODULE_NOT_FOUND' && specifier.startsWith('.') && !specifier.endsWith('.js')) {
      return nextResolve(specifier + '.js', context);
    }
    throw error;
  }
}`));
