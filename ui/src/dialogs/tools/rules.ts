// Reading the software catalogue, the package-manager summary and the package plans.
import { isObject, str, strList } from "../../design/values";

export interface ToolItem {
  id: string;
  name: string;
  category: string | null;
  description: string;
  installed: boolean;
  version: string | null;
  packageName: string | null;
  installable1Click: boolean;
  fallbackGuidance: string | null;
  fallbackCommand: string | null;
}

export function toolItems(reply: unknown): ToolItem[] {
  if (!Array.isArray(reply)) return [];
  return reply.filter(isObject).map((x) => ({
    id: str(x.id) ?? "",
    name: str(x.name) ?? str(x.id) ?? "",
    category: str(x.category),
    description: str(x.description) ?? "",
    installed: x.installed === true,
    version: str(x.version) || null,
    packageName: str(x.package_name) || null,
    installable1Click: x.installable_1click === true,
    fallbackGuidance: str(x.fallback_guidance) || null,
    fallbackCommand: str(x.fallback_command) || null,
  }));
}

/** The text key of a category's tab; tools and fonts share one. */
export function categoryKey(category: string | null): string {
  switch (category) {
    case "terminal":
      return "tools.catTerminal";
    case "shell":
      return "tools.catShell";
    case "prompt_and_info":
      return "tools.catPromptInfo";
    case "tool_and_font":
    case "tool":
    case "font":
      return "tools.catToolFont";
    default:
      return "tools.catOther";
  }
}

/** The distinct category tabs in the order the catalogue first names them. */
export function categoryTabs(items: readonly ToolItem[]): string[] {
  return [...new Set(items.map((item) => categoryKey(item.category)))];
}

/** The summary's display name, else its id, else nothing. */
export function managerName(summary: unknown): string | null {
  if (!isObject(summary)) return null;
  return str(summary.name) || str(summary.id) || null;
}

/** The package names the program installed itself, as the summary records them. */
export function recordedPackages(summary: unknown): Set<string> {
  const list = isObject(summary) && Array.isArray(summary.installed_by_mrv) ? summary.installed_by_mrv : [];
  return new Set(list.map((entry) => (isObject(entry) ? str(entry.name) : null)).filter((x): x is string => !!x));
}

/** The package an item is installed and removed as. */
export const packageOf = (item: ToolItem): string => item.packageName ?? item.id;

export const installableWithOneClick = (item: ToolItem): boolean => item.installable1Click && item.packageName !== null;

/** What the confirmation shows as the command: the plan's own text, else its program line. */
export function commandText(plan: unknown): string {
  if (!isObject(plan)) return "";
  const own = str(plan.command)?.trim() || str(plan.display_summary)?.trim();
  if (own) return own;
  return [str(plan.program) ?? "", ...(strList(plan.args) ?? [])].filter((part) => part !== "").join(" ");
}

export const dependentsOf = (plan: unknown): string[] => (isObject(plan) ? (strList(plan.dependents) ?? []) : []);
