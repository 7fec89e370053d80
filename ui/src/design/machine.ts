import { isObject, num, str } from "./values";

export const UNKNOWN_VALUE = "—";

export interface MachineDisk {
  mountpoint: string;
  usage: string;
  pct: number | null;
  label: string;
}

export interface MachineRow {
  name: string;
  value: string;
}

export interface MachineValues {
  user: string;
  host: string;
  userHost: string;
  shell: string;
  sysinfo: Record<string, string>;
  disks: MachineDisk[];
  rows: Record<string, MachineRow[]>;
}

const orUnknown = (v: unknown) => {
  const s = str(v);
  return s === null || s.trim() === "" ? UNKNOWN_VALUE : s;
};

/** This computer's own values for the preview; none with sample data on or no identity. */
export function machineValues(identity: unknown, sampleData: boolean): MachineValues | null {
  if (sampleData || !isObject(identity)) return null;
  const user = orUnknown(identity.user);
  const host = orUnknown(identity.host);
  const userHost = `${user}@${host}`;
  const shell = (str(identity.shell) ?? "").trim().split(/\s+/)[0] || UNKNOWN_VALUE;
  const sysinfo: Record<string, string> = {
    title: userHost,
    os: orUnknown(identity.os_pretty),
    kernel: orUnknown(identity.kernel),
    uptime: orUnknown(identity.uptime),
    packages: orUnknown(identity.packages),
    shell,
    de: orUnknown(identity.de_wm),
    wm: orUnknown(identity.de_wm),
    cpu: orUnknown(identity.cpu),
    gpu: orUnknown(identity.gpu),
    memory: orUnknown(identity.memory),
    disk: orUnknown(identity.disk),
  };
  if (isObject(identity.fastfetch_values)) {
    for (const [key, value] of Object.entries(identity.fastfetch_values)) {
      if (typeof value !== "string" || value.trim() === "") continue;
      const lower = key.toLowerCase();
      // The fetch run inside the program reports the program itself as the shell.
      if (lower === "shell" && value.toLowerCase().includes("zarnwick")) continue;
      sysinfo[lower] = value;
    }
  }
  const disks: MachineDisk[] = [];
  if (Array.isArray(identity.disks)) {
    for (const d of identity.disks) {
      if (!isObject(d) || str(d.mountpoint) === null) continue;
      const disk = { mountpoint: str(d.mountpoint)!, usage: str(d.usage) ?? "", pct: num(d.pct), label: str(d.label) ?? "" };
      disks.push(disk);
      sysinfo[`disk:${disk.mountpoint}`] = disk.usage;
    }
  }
  const rows: Record<string, MachineRow[]> = {};
  if (isObject(identity.fastfetch_rows)) {
    for (const [module, list] of Object.entries(identity.fastfetch_rows)) {
      if (!Array.isArray(list)) continue;
      rows[module] = list
        .filter(isObject)
        .map((r) => ({ name: str(r.name) ?? "", value: str(r.value) ?? "" }));
    }
  }
  return { user, host, userHost, shell, sysinfo, disks, rows };
}

export function moduleValue(machine: MachineValues, key: string): string {
  return Object.prototype.hasOwnProperty.call(machine.sysinfo, key) ? machine.sysinfo[key] : UNKNOWN_VALUE;
}

export interface RowIdParts {
  base: string;
  index: number | null;
}

export function splitRowId(id: string): RowIdParts {
  const m = /^(.*)#(\d+)$/.exec(id);
  return m ? { base: m[1], index: Number(m[2]) } : { base: id, index: null };
}

/** Row n of a multi-row module, or for "disk" the n-th disk. */
export function rowOf(machine: MachineValues, id: string): MachineRow | null {
  const { base, index } = splitRowId(id);
  if (index === null) return null;
  if (base === "disk") {
    const disk = machine.disks[index];
    return disk ? { name: disk.mountpoint, value: disk.usage } : null;
  }
  return machine.rows[base]?.[index] ?? null;
}

export function barPercent(machine: MachineValues, id: string): number | null {
  if (id.startsWith("disk:")) return machine.disks.find((d) => d.mountpoint === id.slice(5))?.pct ?? null;
  if (id === "disk") return machine.disks[0]?.pct ?? null;
  const { base, index } = splitRowId(id);
  if (base === "disk" && index !== null) return machine.disks[index]?.pct ?? null;
  return null;
}

export function fixedWidthLabel(label: string): string {
  return [...label].slice(0, 14).join("").padEnd(14, " ");
}

/** A short name for a mount point; none for empty, very long or id-like last components. */
export function shortDiskName(mountpoint: string): string | null {
  if (mountpoint === "/" || mountpoint === "/home") return mountpoint;
  const last = mountpoint.split("/").pop() ?? "";
  if (last === "" || last.length > 40) return null;
  if (last.length >= 8 && /^[0-9a-fA-F-]+$/.test(last) && /\d/.test(last)) return null;
  return last;
}

export function diskKeyLabel(disk: MachineDisk): string {
  return `Disk (${disk.label || disk.mountpoint})`;
}

export function segmentValue(machine: MachineValues, segment: string): string | null {
  if (segment === "user" || segment === "username") return machine.user;
  if (segment === "hostname") return machine.host;
  return null;
}
