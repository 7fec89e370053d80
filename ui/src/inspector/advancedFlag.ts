import { readStoredFlag, writeStoredFlag, type MaybeStorage } from "../shell/rules";

export const ADVANCED_KEY_PREFIX = "zarnwick.adv.";

/** Whether the zone's advanced section is open; a missing key or a refused storage means closed. */
export const readAdvancedOpen = (zoneId: string, storage?: MaybeStorage) =>
  readStoredFlag(ADVANCED_KEY_PREFIX + zoneId, storage);

export const writeAdvancedOpen = (zoneId: string, open: boolean, storage?: MaybeStorage) =>
  writeStoredFlag(ADVANCED_KEY_PREFIX + zoneId, open, storage);
