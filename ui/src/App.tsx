export default function App() {
  return <h1>Quellotone Audio</h1>;
}
