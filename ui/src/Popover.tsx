import { useEffect, useRef, type ReactNode } from "react";

interface PopoverProps {
  open: boolean;
  onClose: () => void;
  label: string;
  className?: string;
  children: ReactNode;
}

/**
 * A small panel opening above the button that toggles it. It must be the
 * direct child of its anchor (class `popover-anchor`), which also holds that
 * button: a press anywhere outside the anchor, or Escape anywhere, asks the
 * owner to close it. It moves no focus.
 */
export function Popover({ open, onClose, label, className = "", children }: PopoverProps) {
  const panel = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    // The press itself, before its click: a press on the anchor's own button
    // leaves the closing to that button's toggle.
    const onPress = (e: MouseEvent) => {
      const anchor = panel.current?.parentElement;
      if (anchor && !anchor.contains(e.target as Node)) onClose();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    document.addEventListener("mousedown", onPress);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onPress);
      document.removeEventListener("keydown", onKey);
    };
  }, [open, onClose]);

  if (!open) return null;
  return (
    <div ref={panel} role="dialog" aria-label={label} className={`popover ${className}`.trim()}>
      {children}
    </div>
  );
}
