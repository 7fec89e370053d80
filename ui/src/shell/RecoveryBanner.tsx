import { useLanguage } from "../i18n";

export interface RecoveryBannerProps {
  count: number;
  /** The backup dialog shows the interrupted changes itself. */
  hidden: boolean;
  onResolve: () => void;
}

export function RecoveryBanner({ count, hidden, onResolve }: RecoveryBannerProps) {
  const { t } = useLanguage();
  if (count <= 0 || hidden) return null;
  return (
    <div role="alert" data-testid="recovery-banner" className="zw-recovery-banner">
      <span>{t("recoveryBanner.text", { count })}</span>
      <button type="button" onClick={onResolve}>
        {t("recoveryBanner.resolve")}
      </button>
    </div>
  );
}
