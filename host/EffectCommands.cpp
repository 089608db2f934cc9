// placeholder
namespace HXFilter {}
